#include "PollUntil.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "StopWait.h"

namespace SharedDefs::detail {

namespace {

// Milliseconds for poll(), rounded up so a short wait is not turned into none.
int PollMillis(Seconds left) {
    if (left <= Seconds::zero()) return 0;
    double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

} // namespace

int PollUntil(int fd, short events, Seconds deadline, Clock& clock, AtStop atStop) {
    // The pieces run on real time: a manual clock does not move while poll()
    // waits.
    Clock& real = PlainClock();
    const Seconds realEnd = real.Now() + (deadline - clock.Now());
    for (;;) {
        if (atStop == AtStop::Ends) EndWaitAtStop();
        const Seconds now = real.Now();
        const Seconds pieceEnd = atStop == AtStop::Ends ? std::min(realEnd, now + kStopCheck) : realEnd;
        const int wait = PollMillis(pieceEnd - now);
        if (wait == 0 && pieceEnd >= realEnd) {
            clock.SleepFor(deadline - clock.Now());
            return 0;
        }
        pollfd p{fd, events, 0};
        const int pr = ::poll(&p, 1, wait);
        if (pr < 0 && errno == EINTR) continue;
        if (pr < 0) return -1;
        if (pr > 0) return p.revents;
    }
}

} // namespace SharedDefs::detail
