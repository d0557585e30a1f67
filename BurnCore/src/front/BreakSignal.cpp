#include "front/BreakSignal.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "BurnCore/UserBreak.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

namespace {

// The console's interrupt, a supervisor's or kill's SIGTERM, and the
// terminal's hang-up all stop the command the same way: a tool that died at
// once would leave its children (in groups of their own, out of the
// terminal's reach) running and writing after it.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool> gCaught[std::size(kStopSignals)];
// A stop was asked: the program is on its way out.
std::atomic<bool> gStopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStop(int signal) {
    const int savedErrno = errno;
    // One stop is asked once. A repeat of SIGTERM or SIGHUP changes nothing:
    // a terminal that closes sends its SIGHUP twice (the kernel's and the
    // shell's). The operator's second Ctrl+C ends the program at once, as
    // it would without the handlers.
    if (!gStopAsked.exchange(true)) {
        if (gCaught[0].load()) {
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            sigaction(kStopSignals[0], &dfl, nullptr);
        }
        if (signal == SIGINT) RequestUserBreak();
        else SharedDefs::RequestUserBreak(signal);
    }
    errno = savedErrno;
}

} // namespace

void CatchStopSignalsAsBreak() {
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    for (const int s : kStopSignals) sigaddset(&sa.sa_mask, s);
    // Restarted calls keep the signal from failing the program's file writes.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // One the program was started ignoring (nohup's SIGHUP) stays ignored.
        struct sigaction old {};
        if (sigaction(kStopSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        gCaught[i] = true;
        if (sigaction(kStopSignals[i], &sa, nullptr) != 0) gCaught[i] = false;
    }
}

int StopSignalExitStatus() {
    const int signal = SharedDefs::StopSignal();
    return signal ? 128 + signal : 1;
}

} // namespace BurnCore
