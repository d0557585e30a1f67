#pragma once
// What a host program may have done to its signals before it calls the
// tool: ignore SIGCHLD, reap every child in a SIGCHLD handler, or block
// SIGTERM in the calling thread. A HostSignals object puts one of these in
// place for its scope and restores the previous state when it goes.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace TestSupport {

enum class HostSignalState { Default, IgnoresSigchld, ReapsInHandler, BlocksSigterm };

inline const char* Name(HostSignalState s) {
    switch (s) {
    case HostSignalState::Default: return "default signals";
    case HostSignalState::IgnoresSigchld: return "SIGCHLD ignored";
    case HostSignalState::ReapsInHandler: return "SIGCHLD handler reaping every child";
    case HostSignalState::BlocksSigterm: return "SIGTERM blocked";
    }
    return "?";
}

class HostSignals {
public:
    explicit HostSignals(HostSignalState s) {
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        if (s == HostSignalState::IgnoresSigchld) sa.sa_handler = SIG_IGN;
        if (s == HostSignalState::ReapsInHandler) sa.sa_handler = ReapAll;
        changedChld = sa.sa_handler != nullptr;
        if (changedChld) ::sigaction(SIGCHLD, &sa, &oldChld);
        sigset_t block;
        sigemptyset(&block);
        if (s == HostSignalState::BlocksSigterm) sigaddset(&block, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);
    }
    ~HostSignals() {
        if (changedChld) ::sigaction(SIGCHLD, &oldChld, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

private:
    static void ReapAll(int) {
        const int saved = errno;
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        errno = saved;
    }

    struct sigaction oldChld {};
    bool changedChld = false;
    sigset_t oldMask{};
};

} // namespace TestSupport
