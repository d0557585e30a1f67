/*
 * Watches the given path with inotify to count opens and closes on the host side, and logs the
 * host's baud rate. Each open arms a settle deadline; once Tick sees it has passed, LookAtRate
 * reads the rate and logs it, so the rate after an open is reported even if it did not change. If
 * inotify cannot be set up, no notices arrive and only LookAtRate reports the rate.
 */
#include "SimBoard/HostWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace SimBoard {

HostWatch::HostWatch(const std::string& slavePath, std::function<int()> hostBaud, EventLog& log)
    : hostBaud_(std::move(hostBaud)), log_(log), lastRate_(hostBaud_()) {
    notify_ = SharedDefs::UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // A failed watch discards the descriptor, which turns TakeNotices into a no-op.
    if (notify_.valid() && inotify_add_watch(notify_.get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0)
        notify_ = SharedDefs::UniqueFd();
}

void HostWatch::TakeNotices() {
    if (!notify_.valid()) return;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        // Non-blocking reads repeat until the queue is empty, retrying on EINTR and stopping on
        // any other error or end of data.
        const ssize_t n = ::read(notify_.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Each record is the fixed header plus len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_OPEN) {
                ++opens_;
                reportNext_ = true;
                settleAt_ = Clock::now() + kSettle;
                log_.Write({{"event", "port-open"}, {"opens", opens_}});
            }
            if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                // The open count never goes below zero, for example when the watch started while
                // the port was already open.
                if (opens_ > 0) --opens_;
                log_.Write({{"event", "port-close"}, {"opens", opens_}});
            }
        }
    }
}

int HostWatch::LookAtRate() {
    const int rate = hostBaud_();
    // Logs when the rate changed or an open asked for a report; reading the rate clears both the
    // request and the deadline.
    if (rate != lastRate_ || reportNext_) log_.Write({{"event", "baud"}, {"baud", rate}});
    lastRate_ = rate;
    reportNext_ = false;
    settleAt_.reset();
    return rate;
}

void HostWatch::Tick(Clock::time_point now) {
    if (settleAt_ && now >= *settleAt_) LookAtRate();
}

} // namespace SimBoard
