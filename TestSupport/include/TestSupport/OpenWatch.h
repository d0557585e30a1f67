#pragma once
// Tells whether, or how often, anything opened a file while it was watched
// (inotify IN_OPEN): for a device that must never be opened, or opened only
// as often as a connection needs, such as the terminal of a board, where an
// open alone raises its modem lines. Learning what a path is (stat, an O_PATH
// descriptor) is no open and is not seen.
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0)
            throw std::runtime_error("cannot watch " + path);
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether an open happened since the watch began or since the last call.
    // The kernel queues the event before open(2) returns, so a finished
    // command's opens are all there.
    bool Opened() const { return Opens() > 0; }

    // The opens since the watch began or since the last call. Closes are
    // watched too: the kernel merges an event with an identical one queued
    // right before it, and a close always stands between two opens.
    int Opens() const {
        alignas(inotify_event) char buf[4096];
        int opens = 0;
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_OPEN) ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return opens;
    }

private:
    int fd_;
};

} // namespace TestSupport
