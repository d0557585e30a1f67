#pragma once
// Counts the opens of a port from now on. The kernel queues each open as it
// happens, so once a command has ended the count is complete.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "SharedDefs/UniqueFd.h"

namespace BurnCore::Testing {

class PortOpens {
public:
    explicit PortOpens(const std::string& port) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (!fd_.valid() ||
            inotify_add_watch(fd_.get(), std::filesystem::canonical(port).c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + port);
    }
    int Count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_.get(), buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                count_ += (e->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return count_;
    }

private:
    SharedDefs::UniqueFd fd_;
    int count_ = 0;
};

} // namespace BurnCore::Testing
