#pragma once
// Runs a shell command for a test (the test makes and quotes its paths) and
// takes its exit status and everything it wrote to stdout and stderr, either
// at its end (RunShell) or line by line as it runs (ShellProcess). The command
// starts with default signals (Spawn.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "TestSupport/Spawn.h"

namespace TestSupport {

struct ShellRun {
    int status = -1; // exit status; -1 when it could not start or did not exit
    std::string output;
};

class ShellProcess {
public:
    explicit ShellProcess(const std::string& cmd) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        try {
            pid_ = SpawnShell(cmd, fds[1]);
        } catch (...) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw;
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~ShellProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // The next line of output without its line feed; the unended rest at the
    // end; nullopt once everything was read.
    std::optional<std::string> ReadLine() {
        for (;;) {
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            if (!Fill()) break;
        }
        if (buf_.empty()) return std::nullopt;
        return std::exchange(buf_, {});
    }
    // Everything still to come, up to the end of the output.
    std::string ReadAll() {
        while (Fill()) {
        }
        return std::exchange(buf_, {});
    }
    // Waits for the end: the exit status, -1 when it did not exit.
    int Wait() {
        if (pid_ > 0) {
            status_ = WaitExit(pid_);
            pid_ = -1;
        }
        return status_;
    }

private:
    bool Fill() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n > 0) {
                buf_.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string buf_;
};

inline ShellRun RunShell(const std::string& cmd) {
    ShellRun run;
    try {
        ShellProcess p(cmd);
        run.output = p.ReadAll();
        run.status = p.Wait();
    } catch (const std::runtime_error&) {
    }
    return run;
}

} // namespace TestSupport
