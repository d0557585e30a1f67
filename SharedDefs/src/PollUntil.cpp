#include "PollUntil.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <limits>

namespace SharedDefs::detail {

namespace {

// Milliseconds for poll(), rounded up so a short wait is not turned into none.
int PollMillis(Seconds left) {
    if (left <= Seconds::zero()) return 0;
    double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

} // namespace

int PollUntil(int fd, short events, Seconds deadline, Clock& clock) {
    for (;;) {
        const int wait = PollMillis(deadline - clock.Now());
        if (wait == 0) return 0;
        pollfd p{fd, events, 0};
        const int pr = ::poll(&p, 1, wait);
        if (pr < 0 && errno == EINTR) continue;
        if (pr < 0) return -1;
        if (pr > 0) return p.revents;
        clock.SleepFor(deadline - clock.Now());
        return 0;
    }
}

} // namespace SharedDefs::detail
