#include "front/BreakSignal.h"

#include <signal.h>

#include "BurnCore/UserBreak.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

namespace {
extern "C" void OnInterrupt(int) { RequestUserBreak(); }
} // namespace

void CatchInterruptAsBreak() {
    // This thread's count of requests is fixed before the first one can
    // come: one that lands before the command first looks is not lost.
    SharedDefs::ResetUserBreak();
    struct sigaction old {};
    if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // Reset after the first: a second interrupt is not swallowed. Restarted
    // calls keep the interrupt from failing the program's file writes.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace BurnCore
