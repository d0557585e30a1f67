#pragma once
// Tests of the child runner's failures: another program stands in for the
// tool's reaper (childreaper), and the runner waits as it does on a kernel
// without process descriptors. Test programs only; the tool itself takes its
// reaper from the folder of its library alone.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/TempDir.h"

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

// A stand-in for the tool's reaper that is broken one way, and the words the
// runner's cause gives after "the tool's reaper <path> ".
struct BrokenReaper {
    std::string path;
    const char* says;
};

// Every way a reaper can be broken, made in dir: missing, not executable, a
// folder, an executable file that is no program, a script that ends without
// its report, one whose report is short or of an unknown kind, and one that
// reports and stays. Each script runs prelude first.
inline std::vector<BrokenReaper> BrokenReapers(const TempDir& dir, const std::string& prelude = "") {
    const auto script = [&](const std::string& name, const std::string& body,
                            std::filesystem::perms mode = std::filesystem::perms::owner_all) {
        const std::string path = dir.Write(name, "#!/bin/sh\n" + prelude + body + "\n");
        std::filesystem::permissions(path, mode);
        return path;
    };
    using std::filesystem::perms;
    const auto notAProgram = [&] {
        const std::string path = dir.Write("garbage", "no program\n");
        std::filesystem::permissions(path, perms::owner_all);
        return path;
    };
    return {
        {dir.Path("missing"), "is missing"},
        {script("mode644", "exit 0", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read),
         "is not executable"},
        {dir.Path(), "is not a regular file"},
        {notAProgram(), "could not start: Exec format error"},
        {script("silent", "exit 0"), "ended (status 0) without its report"},
        {script("short", "printf '\\001\\000' >&3"), "sent a short report (2 of 8 bytes)"},
        {script("unknown", "printf '\\007\\000\\000\\000\\000\\000\\000\\000' >&3"),
         "sent a report of unknown kind 7"},
        {script("stays", "printf '\\001\\000\\000\\000\\000\\000\\000\\000' >&3; exec sleep 300"),
         "did not end after its report and was killed"},
    };
}

// A stand-in for the tool's reaper that reports that its start of the
// program failed with err, as the reaper does when exec (or its fork) fails.
inline std::string StartFailingReaper(const TempDir& dir, int err) {
    const int report[2] = {2, err}; // the reaper's "start failed" report
    unsigned char bytes[sizeof report];
    std::memcpy(bytes, report, sizeof report);
    std::string octal;
    for (const unsigned char b : bytes) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "\\%03o", b);
        octal += digits;
    }
    const std::string path =
        dir.Write("startfails" + std::to_string(err), "#!/bin/sh\nprintf '" + octal + "' >&3\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace TestSupport
