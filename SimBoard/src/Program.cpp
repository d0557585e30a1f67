#include "SimBoard/Program.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "SharedDefs/ShaDigest.h"
#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"
#include "SimBoard/PtyPort.h"
#include "LoaderCli.h"

namespace SimBoard {

namespace {
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gPowerCycle = 0;

void OnSignal(int sig) {
    if (sig == SIGUSR1)
        gPowerCycle = 1;
    else
        gStop = 1;
}

// Signals are blocked except while the loop waits, so none is missed between
// a check and the wait.
sigset_t CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGUSR1}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&block, sig);
    }
    sigset_t old;
    sigprocmask(SIG_BLOCK, &block, &old);
    return old;
}

Bytes HexBytes(const std::string& text) {
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("hex text of whole bytes expected: " + text);
    };
    if (text.size() % 2 != 0 || text.size() > 2 * 0xFF) throw std::invalid_argument("hex text of whole bytes expected: " + text);
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return out;
}

Json RegionSummary(const Memory& mem) {
    Json all = Json::array();
    for (const auto& name : mem.Names()) {
        const Region* r = mem.Find(name);
        const Bytes bytes = r->Read(0, r->Extent());
        const Bytes d = SharedDefs::ShaDigest(bytes);
        all.push_back({{"region", name}, {"length", bytes.size()}, {"sha256", HexText(d.data(), d.size())}});
    }
    return all;
}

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
};

int Run(const Options& o) {
    FaultPlan plan;
    for (const auto& text : o.faults) plan.Add(FaultRule::Parse(text));
    DownloadOptions dl = DefaultDownloadOptions();
    if (!o.romVersion.empty()) dl.romVersion = HexBytes(o.romVersion);
    if (!o.agentVersion.empty()) dl.agentVersion = HexBytes(o.agentVersion);
    dl.grant = o.grant;
    dl.agentDoneLoaderIds = o.agentDoneIds == "loader";
    const LoaderOptions loader = LoaderOptionsFrom(o.loader, HexBytes);

    const sigset_t waitMask = CatchSignals();
    EventLog log(o.log.empty() ? o.link + ".jsonl" : o.log);
    Memory memory(o.dumpDir);
    PtyPort port(o.link);
    port.SetPacing(o.pace, o.baud > 0 ? std::optional<int>(o.baud) : std::nullopt);
    Board board(port, log, memory, std::move(plan), o.start == "agent" ? Framing::Agent : Framing::Rom);
    board.AddHandler(std::make_unique<DownloadSession>(board, dl));
    if (o.detect) board.EnableDetect({.boot = std::chrono::milliseconds(o.bootMs)});
    board.AddHandler(std::make_unique<LoaderSession>(board, loader));
    log.Write({{"event", "start"}, {"port", o.link}, {"slave", port.SlaveName()}, {"framing", o.start}});

    while (!gStop && !board.Gone()) {
        if (gPowerCycle) {
            gPowerCycle = 0;
            board.PowerCycle();
        }
        pollfd p{port.Fd(), POLLIN, 0};
        timespec quiet{o.quietMs / 1000, (o.quietMs % 1000) * 1000000L};
        // Wait for input, the quiet gap that ends a partial frame, or the
        // board's own wake-up, whichever comes first.
        std::optional<std::chrono::nanoseconds> wait;
        bool quietGap = false;
        if (board.Pending()) {
            wait = std::chrono::milliseconds(o.quietMs);
            quietGap = true;
        }
        if (const auto at = board.WakeAt()) {
            const auto left = std::max(std::chrono::nanoseconds(0), *at - std::chrono::steady_clock::now());
            if (!wait || left < *wait) {
                wait = left;
                quietGap = false;
            }
        }
        if (wait) quiet = {static_cast<time_t>(wait->count() / 1000000000), static_cast<long>(wait->count() % 1000000000)};
        const int n = ppoll(&p, 1, wait ? &quiet : nullptr, &waitMask);
        board.Tick();
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("simboard: poll");
            return 1;
        }
        port.KeepRaw();
        if (n == 0) {
            if (quietGap) board.QuietGap();
            continue;
        }
        const Bytes in = port.ReadAvailable();
        if (!in.empty()) board.Receive(in);
    }
    if (board.Gone()) {
        port.Close();
        log.Write({{"event", "vanished"}});
        return 0;
    }
    log.Write({{"event", "stop"}, {"regions", RegionSummary(memory)}});
    return 0;
}
} // namespace

int ProgramMain(int argc, char** argv) {
    CLI::App app{"Simulated board on a pseudo-terminal"};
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
    app.add_option("--quiet-ms", o.quietMs, "silence that ends a partial frame")->check(CLI::Range(1, 60000));
    app.add_flag("--detect", o.detect, "boot ROM start-up: banner after each power-up, probe and establishment answers");
    app.add_option("--boot-ms", o.bootMs, "with --detect: time after a power-up during which input is lost")
        ->check(CLI::Range(0, 600000));
    AddLoaderOptions(app, o.loader);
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
