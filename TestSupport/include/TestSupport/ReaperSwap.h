#pragma once
// Tests of the child runner's failures: another program stands in for the
// tool's reaper (childreaper), and the runner waits as it does on a kernel
// without process descriptors. Test programs only; the tool itself takes its
// reaper from the folder of its library alone.
#include <string>

namespace SharedDefs::detail {
void UseReaperForTests(const std::string* path);
void UsePidfdWaitsForTests(bool use);
} // namespace SharedDefs::detail

namespace TestSupport {

// The reaper at path for the life of the object.
class ReaperSwap {
public:
    explicit ReaperSwap(const std::string& path) { SharedDefs::detail::UseReaperForTests(&path); }
    ~ReaperSwap() { SharedDefs::detail::UseReaperForTests(nullptr); }
    ReaperSwap(const ReaperSwap&) = delete;
    ReaperSwap& operator=(const ReaperSwap&) = delete;
};

// Waits by process number only, as on a kernel without pidfd waits.
class NoPidfdWaits {
public:
    NoPidfdWaits() { SharedDefs::detail::UsePidfdWaitsForTests(false); }
    ~NoPidfdWaits() { SharedDefs::detail::UsePidfdWaitsForTests(true); }
    NoPidfdWaits(const NoPidfdWaits&) = delete;
    NoPidfdWaits& operator=(const NoPidfdWaits&) = delete;
};

} // namespace TestSupport
