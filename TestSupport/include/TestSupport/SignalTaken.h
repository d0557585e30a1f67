#pragma once
// Waits until a process has taken a signal sent to it: the signal is no
// longer pending for the process nor for any of its threads, so its handler
// has run or is running. A test that must know the signal landed before it
// lets the program go on waits for this instead of sleeping.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace TestSupport {

namespace detail {
// Whether the mask after `field` in a /proc status file has the signal's bit.
inline bool MaskHas(const std::string& statusPath, const std::string& field, int sig) {
    std::ifstream in(statusPath);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return (std::stoull(line.substr(field.size()), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}
} // namespace detail

inline bool SignalPending(pid_t pid, int sig) {
    const std::string proc = "/proc/" + std::to_string(pid);
    if (detail::MaskHas(proc + "/status", "ShdPnd:", sig)) return true;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec))
        if (detail::MaskHas(task.path().string() + "/status", "SigPnd:", sig)) return true;
    return false;
}

// False when the signal is still pending after `wait`.
inline bool WaitSignalTaken(pid_t pid, int sig, std::chrono::seconds wait = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (SignalPending(pid, sig)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace TestSupport
