// A small host program (test tooling): drives N lines from N threads through
// do_main while other threads poll the status calls, prints each line's
// progress, checks that a second call on a busy line is refused at once, and
// ends with one result line per line and the aggregate throughput.
//
// Each busy check is printed as soon as it is made ("busy line <n>:
// ret=0x..."): a test whose board holds the line inside its burn lets the
// board go on after that line, so the check always falls inside the burn.
//
//   linehost --cfgfile CFG [--lines N] [--cmd burn] [--pollers K] [--poll-ms M] [--log FILE]
//            [--tooldir DIR] [--ballast-mb M]
//
// --tooldir names the tool folder (product manager file, tool-relative
// images) when it is not the program's own. --ballast-mb makes the host hold
// M MiB of written memory before the lines start, as a production front end
// with its buffers does, so that costs growing with the host show.
//
// --cmd pkg2img runs the package extraction step on each line, with the
// package steps before it marked done, as a host's package run carries it.
//
// Exit status 0 when every line answered 0, logged "Burn OK!", reported a
// processed size that never went down and reached its total, and every busy
// check was refused with LineBusyError.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BurnCore/DoMain.h"
#include "BurnCore/LineStatus.h"
#include "Journal/LogFacility.h"
#include "Journal/Paths.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ParaArgs.h"
#include "ExtractionStep.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string cfgfile;
    int lines = 1;
    std::string cmd = "burn";
    int pollers = 2;
    int pollMs = 20;
    std::string log = "linehost.log";
    std::string tooldir;
    int ballastMb = 0;
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "linehost: %s\nusage: linehost --cfgfile CFG [--lines N] [--cmd burn|burnone|...] "
                         "[--pollers K] [--poll-ms M] [--log FILE] [--tooldir DIR] [--ballast-mb M]\n", why);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc) Usage(("no value for " + key).c_str());
        const std::string val = argv[++i];
        try {
            if (key == "--cfgfile") o.cfgfile = val;
            else if (key == "--lines") o.lines = std::stoi(val);
            else if (key == "--cmd") o.cmd = val;
            else if (key == "--pollers") o.pollers = std::stoi(val);
            else if (key == "--poll-ms") o.pollMs = std::stoi(val);
            else if (key == "--log") o.log = val;
            else if (key == "--tooldir") o.tooldir = val;
            else if (key == "--ballast-mb") o.ballastMb = std::stoi(val);
            else Usage(("unknown option " + key).c_str());
        } catch (const std::logic_error&) {
            Usage(("bad number for " + key).c_str());
        }
    }
    if (o.cfgfile.empty()) Usage("--cfgfile is required");
    if (o.lines < 1 || o.lines > 32) Usage("--lines must be 1 to 32");
    if (o.pollers < 1) Usage("--pollers must be at least 1");
    if (o.ballastMb < 0 || o.ballastMb > 65536) Usage("--ballast-mb must be 0 to 65536");
    return o;
}

// Counts the "Burn OK!" lines of each line's logger ("[Thread<n>]    Burn OK!").
class BurnOkCounter : public Journal::Handler {
public:
    int Count(int line) const {
        std::lock_guard lk(mu_);
        const auto it = counts.find(line);
        return it == counts.end() ? 0 : it->second;
    }

protected:
    void emit(const Journal::LogRecord& record, const std::string&) override {
        static const std::string prefix = "[Thread";
        const std::string& m = record.message;
        if (m.rfind(prefix, 0) != 0 || m.find("]    Burn OK!") == std::string::npos) return;
        ++counts[std::atoi(m.c_str() + prefix.size())];
    }

private:
    std::map<int, int> counts; // guarded by the handler's own mutex
};

// What the pollers saw of one line.
struct LineSeen {
    std::atomic<std::uint64_t> maxProc{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<int> decreases{0};
    std::atomic<bool> done{false};
    std::atomic<int> ret{-1};
    std::atomic<int> busyRet{-1};     // the refused second call; -1 when not tried
    std::atomic<long> busyMicros{0};
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void SetUpLogging(const std::string& file, const std::shared_ptr<BurnOkCounter>& counter) {
    // The tool's log goes to one file and the console stays ours: the outputs
    // the components set up when they loaded are replaced.
    auto& root = Journal::RootLogger();
    for (const auto& h : root.handlers()) {
        root.removeHandler(h);
        h->close();
    }
    root.setLevel(Journal::Level::Info);
    auto fileOut = std::make_shared<Journal::FileHandler>(file, "w");
    fileOut->setFormatter(std::make_shared<Journal::Formatter>("%(asctime)s %(levelname)-8s %(message)s"));
    root.addHandler(fileOut);
    root.addHandler(counter);
}

} // namespace

int main(int argc, char** argv) {
    // As a host should: a file reaching the size limit fails its write, not the host.
    std::signal(SIGXFSZ, SIG_IGN);
    const Options o = Parse(argc, argv);
    // Written, not only reserved: every page is mapped for as long as the host runs.
    std::vector<char> ballast(static_cast<std::size_t>(o.ballastMb) << 20, '\1');
    asm volatile("" : : "r"(ballast.data()) : "memory"); // kept, though never read
    auto counter = std::make_shared<BurnOkCounter>();
    SetUpLogging(o.log, counter);
    if (!o.tooldir.empty()) Journal::SetToolDir(o.tooldir);

    SharedDefs::CmdArgs setcfg;
    setcfg.cfgfile = o.cfgfile;
    if (const int rc = BurnCore::do_main("setcfgfile", setcfg)) {
        std::printf("setcfgfile ret=0x%08x\n", static_cast<unsigned>(rc));
        return 1;
    }
    SharedDefs::CmdArgs load;
    if (const int rc = BurnCore::do_main("loadpara", load)) {
        std::printf("loadpara ret=0x%08x\n", static_cast<unsigned>(rc));
        return 1;
    }

    std::vector<LineSeen> seen(static_cast<std::size_t>(o.lines));
    std::mutex printMu;
    std::atomic<int> running{o.lines};
    std::vector<Clock::time_point> ends(seen.size());

    // Pollers: each watches every line; a poller's own sequence of processed
    // sizes for a line must never go down.
    std::vector<std::thread> pollers;
    for (int p = 0; p < o.pollers; ++p)
        pollers.emplace_back([&, p] {
            std::vector<std::uint64_t> last(seen.size(), 0);
            std::vector<int> shownPct(seen.size(), -1);
            bool more = true;
            while (more) {
                more = running > 0;
                for (int i = 0; i < o.lines; ++i) {
                    const std::uint64_t proc = BurnCore::GetDLDProcSize(i);
                    const std::int64_t total = BurnCore::GetDLDTotalSize(i);
                    (void)BurnCore::GetLineDldStat(i, 1);
                    (void)BurnCore::GetLineDetStat(i);
                    if (proc < last[i]) ++seen[i].decreases;
                    last[i] = proc;
                    seen[i].total = total;
                    for (auto m = seen[i].maxProc.load(); proc > m && !seen[i].maxProc.compare_exchange_weak(m, proc);) {
                    }
                    if (p != 0 || total <= 0) continue;
                    const int pct = static_cast<int>(100 * static_cast<double>(proc) / static_cast<double>(total));
                    if (pct / 10 != shownPct[i] / 10) {
                        shownPct[i] = pct;
                        std::lock_guard lk(printMu);
                        std::printf("progress line %d: %llu/%lld (%d%%)\n", i, static_cast<unsigned long long>(proc),
                                    static_cast<long long>(total), pct);
                        std::fflush(stdout);
                    }
                }
                if (more) std::this_thread::sleep_for(std::chrono::milliseconds(o.pollMs));
            }
        });

    // A second call on each busy line, once its burn has started (its total
    // is known) and before its last byte: refused at once. One checker per
    // line, so that no line's window passes while another line is checked.
    std::vector<std::thread> busyChecks;
    for (int i = 0; i < o.lines; ++i)
        busyChecks.emplace_back([&, i] {
            while (!seen[i].done) {
                const std::int64_t total = BurnCore::GetDLDTotalSize(i);
                const std::uint64_t proc = BurnCore::GetDLDProcSize(i);
                if (total > 0 && static_cast<std::int64_t>(proc) < total && !seen[i].done) {
                    SharedDefs::CmdArgs c;
                    c.lineid = i;
                    const auto t0 = Clock::now();
                    const int ret = BurnCore::do_main(o.cmd, c);
                    seen[i].busyRet = ret;
                    seen[i].busyMicros = static_cast<long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
                    std::lock_guard lk(printMu);
                    std::printf("busy line %d: ret=0x%08x\n", i, static_cast<unsigned>(ret));
                    std::fflush(stdout);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    // The lines start last, so that the pollers and checkers already watch.
    const auto start = Clock::now();
    std::vector<std::thread> lineThreads;
    for (int i = 0; i < o.lines; ++i)
        lineThreads.emplace_back([&, i] {
            SharedDefs::CmdArgs c;
            c.lineid = i;
            if (o.cmd == "pkg2img") c.tRgMdSynCtl = HostSteps::ExtractionStep();
            seen[i].ret = BurnCore::do_main(o.cmd, c);
            ends[i] = Clock::now();
            seen[i].done = true;
            --running;
        });

    for (auto& t : lineThreads) t.join();
    for (auto& t : pollers) t.join();
    for (auto& t : busyChecks) t.join();

    // After the last poll, the final figures as a host would read them.
    bool allOk = true;
    std::int64_t bytes = 0;
    Clock::time_point last = start;
    for (int i = 0; i < o.lines; ++i) {
        auto& s = seen[i];
        const std::uint64_t proc = BurnCore::GetDLDProcSize(i);
        const std::int64_t total = BurnCore::GetDLDTotalSize(i);
        const bool reached = total > 0 && s.maxProc == static_cast<std::uint64_t>(total) &&
                             proc == static_cast<std::uint64_t>(total);
        const int ok = counter->Count(i);
        const bool busyOk = s.busyRet == SharedDefs::LineBusyError;
        const bool lineOk = s.ret == 0 && ok == 1 && s.decreases == 0 && reached && busyOk;
        allOk = allOk && lineOk;
        bytes += total;
        if (ends[i] > last) last = ends[i];
        std::printf("line %d: ret=0x%08x burnok=%d decreases=%d processed=%llu total=%lld busy=0x%08x in %ld us %s\n",
                    i, static_cast<unsigned>(s.ret.load()), ok, s.decreases.load(), static_cast<unsigned long long>(proc),
                    static_cast<long long>(total), static_cast<unsigned>(s.busyRet.load()), s.busyMicros.load(),
                    lineOk ? "OK" : "FAIL");
    }
    const double secs = Seconds(last - start);
    std::printf("aggregate: %d lines, %lld bytes in %.3f s, %.0f bytes/s\n", o.lines, static_cast<long long>(bytes),
                secs, secs > 0 ? static_cast<double>(bytes) / secs : 0.0);
    std::printf("%s\n", allOk ? "ALL OK" : "FAILED");
    return allOk ? 0 : 1;
}
