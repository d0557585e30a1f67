#pragma once
// Tells whether anything opened a file while it was watched (inotify
// IN_OPEN): for a device that must never be opened, such as the terminal of a
// board, where an open alone raises its modem lines. Learning what a path is
// (stat, an O_PATH descriptor) is no open and is not seen.
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + path);
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether an open happened since the watch began or since the last call.
    // The kernel queues the event before open(2) returns, so a finished
    // command's opens are all there.
    bool Opened() const {
        char buf[4096];
        bool any = false;
        while (::read(fd_, buf, sizeof buf) > 0) any = true;
        return any;
    }

private:
    int fd_;
};

} // namespace TestSupport
