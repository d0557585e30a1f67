/*
 * Runs a simulated board on a pseudo-terminal until a stop signal arrives or the board goes away.
 * ProgramMain parses the command line into Options, and Run turns them into the fault plan,
 * download and loader options, event log, memory, pid file and ports, then publishes the port
 * links last. The loop waits in ppoll on the main port, the host watch and the optional assist
 * port, with a timeout set by the earliest due time. Signal handlers only set flags, which the
 * loop reads and clears between waits.
 */
#include "SimBoard/Program.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "SharedDefs/ShaDigest.h"
#include "SimBoard/AssistLine.h"
#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"
#include "SimBoard/EscapedText.h"
#include "SimBoard/FaultPlan.h"
#include "SimBoard/HostWatch.h"
#include "SimBoard/LineFront.h"
#include "SimBoard/PtyPort.h"
#include "LoaderCli.h"
#include "PidFile.h"

namespace SimBoard {

namespace {
// Set only by OnSignal and read and cleared by the loop in Run: stop, power-cycle request and
// release request.
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gPowerCycle = 0;
volatile std::sig_atomic_t gRelease = 0;

// SIGUSR1 asks for a power cycle, SIGUSR2 for a release, and SIGTERM or SIGINT for a stop.
void OnSignal(int sig) {
    if (sig == SIGUSR1)
        gPowerCycle = 1;
    else if (sig == SIGUSR2)
        gRelease = 1;
    else
        gStop = 1;
}

// Signals are blocked except while the loop waits, so none is missed between
// a check and the wait.
sigset_t CatchSignals() {
    struct sigaction sa {};
    // sa_flags stays zero, so there is no SA_RESTART, and a signal during ppoll makes it fail with
    // EINTR, which wakes the loop at once.
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&block, sig);
    }
    sigset_t old;
    // Returns the mask from before blocking; ppoll installs it while waiting, and that is the only
    // time these signals can be delivered.
    sigprocmask(SIG_BLOCK, &block, &old);
    return old;
}

// Turns hex text into bytes, two digits per byte, in either letter case; for example "0aFF" gives
// 0x0A 0xFF.
Bytes HexBytes(const std::string& text) {
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("hex text of whole bytes expected: " + text);
    };
    // Odd lengths, and anything over 255 bytes (510 digits), are refused before any digit is read.
    if (text.size() % 2 != 0 || text.size() > 2 * 0xFF) throw std::invalid_argument("hex text of whole bytes expected: " + text);
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return out;
}

// Lists each region's name, extent and SHA-256 of its bytes from 0 up to the extent, for the stop
// event.
Json RegionSummary(const Memory& mem) {
    Json all = Json::array();
    for (const auto& name : mem.Names()) {
        // Never null here, because the name comes from the same map.
        const Region* r = mem.Find(name);
        const Bytes bytes = r->Read(0, r->Extent());
        const Bytes d = SharedDefs::ShaDigest(bytes);
        all.push_back({{"region", name}, {"length", bytes.size()}, {"sha256", HexText(d.data(), d.size())}});
    }
    return all;
}

// Defaults used when an option is not given. The reply texts hold escapes that Unescape resolves
// in Run, and zero baud rates mean "not set".
struct Options {
    std::string link;
    std::string log;
    std::string dumpDir;
    std::vector<std::string> faults;
    std::string romVersion;
    std::string agentVersion;
    std::uint32_t grant = 0x1000;
    std::string start = "rom";
    std::string agentDoneIds = "loader";
    bool pace = false;
    int baud = 0;
    int quietMs = 50;
    bool detect = false;
    int bootMs = 0;
    LoaderCliText loader;
    std::string pidFile;
    int lineBaud = 0;
    int agentBaud = 0;
    int atBaud = 0;
    std::string atCommand;
    std::string atReply = "OK\\r\\n";
    std::string assistLink;
    std::string assistReply = "OK\\r\\n";
};

// Zero or a negative value means not set, so no rate is passed on.
std::optional<int> Given(int baud) { return baud > 0 ? std::optional<int>(baud) : std::nullopt; }

using SteadyClock = std::chrono::steady_clock;

// The earliest of the times the loop must wake at.
class WakeTime {
public:
    // Keeps the earliest time offered; empty offers are ignored.
    void Offer(std::optional<SteadyClock::time_point> t) {
        if (t && (!at_ || *t < *at_)) at_ = t;
    }
    // The wait for ppoll; null when nothing is due.
    const timespec* Wait() {
        if (!at_) return nullptr;
        // Clamped at zero, so a time already past makes ppoll return at once; for example, 1.5 s
        // left gives {1, 500000000}.
        const auto left = std::max(SteadyClock::duration(0), *at_ - SteadyClock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        ts_ = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        return &ts_;
    }

private:
    std::optional<SteadyClock::time_point> at_;
    timespec ts_{};
};

// Returns 0 on a normal stop or when the board goes away, and 1 when ppoll fails. Errors thrown
// while setting up reach ProgramMain.
int Run(const Options& o) {
    FaultPlan plan;
    for (const auto& text : o.faults) plan.Add(FaultRule::Parse(text));
    DownloadOptions dl = DefaultDownloadOptions();
    if (!o.romVersion.empty()) dl.romVersion = HexBytes(o.romVersion);
    if (!o.agentVersion.empty()) dl.agentVersion = HexBytes(o.agentVersion);
    dl.grant = o.grant;
    // Any other value passes the CLI check only as "download".
    dl.agentDoneLoaderIds = o.agentDoneIds == "loader";
    const LoaderOptions loader = LoaderOptionsFrom(o.loader, HexBytes);

    // Signals are caught and blocked before anything else is made, so none arrives before the loop
    // can wait for it.
    const sigset_t waitMask = CatchSignals();
    EventLog log(o.log.empty() ? o.link + ".jsonl" : o.log);
    Memory memory(o.dumpDir);
    // Named beside the link by default, like the log.
    const PidFile pid(o.pidFile.empty() ? o.link + ".pid" : o.pidFile);
    std::unique_ptr<PtyPort> assistPort;
    std::unique_ptr<AssistLine> assist;
    if (!o.assistLink.empty()) {
        assistPort = std::make_unique<PtyPort>(o.assistLink);
        assist = std::make_unique<AssistLine>(*assistPort, log, Unescape(o.assistReply));
    }
    PtyPort port(o.link);
    port.SetPacing(o.pace, Given(o.baud));
    // The download session is added before detection is enabled, and the loader session after it.
    Board board(port, log, memory, std::move(plan), o.start == "agent" ? Framing::Agent : Framing::Rom);
    board.AddHandler(std::make_unique<DownloadSession>(board, dl));
    if (o.detect) board.EnableDetect({.boot = std::chrono::milliseconds(o.bootMs)});
    board.AddHandler(std::make_unique<LoaderSession>(board, loader));
    std::optional<AtCommand> at;
    // The AT-command reset listener exists only when --atbaud is given, and LineFront takes
    // ownership of it.
    if (o.atBaud > 0) at.emplace(port, log, AtOptions{o.atBaud, Unescape(o.atCommand), Unescape(o.atReply)});
    LineFront front(board, log, {Given(o.lineBaud), Given(o.agentBaud)}, std::move(at));
    // The watch reads the host's current rate from the port's slave side through this callback.
    HostWatch watch(port.SlaveName(), [&port] { return port.HostBaud(); }, log);
    Json start = {{"event", "start"}, {"port", o.link}, {"slave", port.SlaveName()}, {"framing", o.start}};
    if (assistPort) start["assist"] = assistPort->SlaveName();
    log.Write(std::move(start));
    // Last, so that whoever finds the port finds the board ready: its pid
    // file, its second port and the watch on the host's opens.
    if (assistPort) assistPort->Publish();
    port.Publish();

    // A partial frame or command is given up after this much silence on its line.
    const std::chrono::milliseconds quiet(o.quietMs);
    SteadyClock::time_point lastMain{}, lastAssist{};
    // Each pass acts on the signal flags first, clearing each before acting, so a signal that
    // arrives during the action is handled on the next pass.
    while (!gStop && !board.Gone()) {
        if (gPowerCycle) {
            gPowerCycle = 0;
            board.PowerCycle();
        }
        if (gRelease) {
            gRelease = 0;
            board.Release();
        }
        // A holding board leaves the host's bytes unread until released.
        const bool listening = !board.Holding();
        WakeTime wake;
        // A partial frame needs a wake-up at the end of its quiet time, even when no byte arrives.
        if (listening && front.Pending()) wake.Offer(lastMain + quiet);
        if (assist && assist->Pending()) wake.Offer(lastAssist + quiet);
        wake.Offer(board.WakeAt());
        wake.Offer(watch.WakeAt());
        // A descriptor of -1 is ignored by ppoll, so a holding board's port or a missing assist
        // port is not watched.
        pollfd fds[3] = {{listening ? port.Fd() : -1, POLLIN, 0}, {watch.Fd(), POLLIN, 0}, {assistPort ? assistPort->Fd() : -1, POLLIN, 0}};
        const int n = ppoll(fds, 3, wake.Wait(), &waitMask);
        // Called on every wake-up, including signal interruptions, so that board timers run before
        // the error check.
        board.Tick();
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("simboard: poll");
            return 1;
        }
        const auto now = SteadyClock::now();
        // Puts the slave back into raw mode if the host changed its settings since the last pass.
        port.KeepRaw();
        // Events on the watch's descriptor are read before its time-based Tick, so the tick sees
        // the newest state.
        if (fds[1].revents) watch.TakeNotices();
        watch.Tick(now);
        if (fds[0].revents) {
            // The rate before the bytes: the one they were sent at.
            const int rate = watch.LookAtRate();
            const Bytes in = port.ReadAvailable();
            if (!in.empty()) {
                lastMain = SteadyClock::now();
                front.Receive(in, rate);
            }
        } else if (listening && front.Pending() && now >= lastMain + quiet) {
            front.QuietGap();
        }
        // Without an assist port, the rest of the pass is skipped.
        if (!assist) continue;
        assistPort->KeepRaw();
        if (fds[2].revents) {
            const int rate = assistPort->HostBaud();
            const Bytes in = assistPort->ReadAvailable();
            if (!in.empty()) {
                lastAssist = SteadyClock::now();
                assist->Receive(in, rate);
            }
        } else if (assist->Pending() && now >= lastAssist + quiet) {
            // The assist line's partial command is ended after its own quiet time, measured from
            // its own last input.
            assist->QuietGap(assistPort->HostBaud());
        }
    }
    if (board.Gone()) {
        // A vanished board gets only a vanished event; a stopped board also logs a summary of its
        // regions.
        port.Close();
        log.Write({{"event", "vanished"}});
        return 0;
    }
    log.Write({{"event", "stop"}, {"regions", RegionSummary(memory)}});
    return 0;
}
} // namespace

// Returns CLI11's exit code for parse errors or help, 2 for any other exception from setup or the
// run, and otherwise Run's result.
int ProgramMain(int argc, char** argv) {
    CLI::App app{"Simulated board on a pseudo-terminal"};
    app.footer(FaultRulesHelp());
    Options o;
    app.add_option("--link", o.link, "symlink to publish for the board's serial port")->required();
    app.add_option("--log", o.log, "JSON-lines event log (default: <link>.jsonl)");
    app.add_option("--dump-dir", o.dumpDir, "folder that mirrors every memory region as <region>.bin");
    app.add_option("--fault", o.faults, "fault rule KIND:COMMAND:WHEN[:ARG], repeatable");
    app.add_option("--rom-version", o.romVersion, "the boot ROM's get-version answer, 12 bytes in hex");
    app.add_option("--agent-version", o.agentVersion, "the agent's get-version answer, 12 bytes in hex");
    app.add_option("--grant", o.grant, "block length granted by every data header");
    app.add_option("--agent-done-ids", o.agentDoneIds, "ids of the agent's done answer: loader (4C B3) or download (CD 32)")
        ->check(CLI::IsMember({"loader", "download"}));
    app.add_option("--start", o.start, "framing at start: rom or agent")->check(CLI::IsMember({"rom", "agent"}));
    app.add_flag("--pace", o.pace, "move bytes at the line's baud rate");
    app.add_option("--baud", o.baud, "pacing rate instead of the host's setting");
    // The quiet time is limited to 1 ms to 60 s, so the loop's wake-ups stay bounded.
    app.add_option("--quiet-ms", o.quietMs, "silence that ends a partial frame")->check(CLI::Range(1, 60000));
    app.add_flag("--detect", o.detect, "boot ROM start-up: banner after each power-up, probe and establishment answers");
    app.add_option("--boot-ms", o.bootMs, "with --detect: time after a power-up during which input is lost")
        ->check(CLI::Range(0, 600000));
    AddLoaderOptions(app, o.loader);
    app.add_option("--pid-file", o.pidFile, "file that holds the board's process id (default: <link>.pid)");
    app.add_option("--line-baud", o.lineBaud, "the boot ROM's baud rate: input at another rate is a violation")
        ->check(CLI::PositiveNumber);
    app.add_option("--agent-baud", o.agentBaud, "the agent's baud rate (default: the boot ROM's)")
        ->check(CLI::PositiveNumber);
    app.add_option("--atbaud", o.atBaud, "listen for the AT-command reset at this baud rate")->check(CLI::PositiveNumber);
    app.add_option("--at-command", o.atCommand, "the AT-command reset text expected, with escapes (default: any)");
    app.add_option("--at-reply", o.atReply, "the answer to the AT-command reset, with escapes")->capture_default_str();
    app.add_option("--assist-link", o.assistLink, "symlink to publish for the board's second (assist) port");
    app.add_option("--assist-reply", o.assistReply, "the answer to each assist port command, with escapes")->capture_default_str();
    try {
        app.parse(argc, argv);
        return Run(o);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simboard: %s\n", e.what());
        return 2;
    }
}

} // namespace SimBoard
