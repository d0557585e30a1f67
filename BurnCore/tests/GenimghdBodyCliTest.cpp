// genimghd makes a header only for a body that holds bytes and held still
// while it was hashed: an empty body, and one truncated, extended or replaced
// while the program had it open, end with exit status 1, a line naming the
// file, and no header file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "CmdLineProgram.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

// Large enough that hashing takes a while (half a second or so), small
// enough for a header's size field; sparse, so it costs no disk.
constexpr std::uintmax_t kBigBody = 2ULL << 30;

class GenimghdBodyCli : public CmdLineProgram {
protected:
    bool Says(const std::string& output, const std::string& text) const {
        return output.find(text) != std::string::npos;
    }
    bool HeaderWritten() const { return fs::exists(File("system_head.bin")); }
};

TEST_F(GenimghdBodyCli, AnEmptyBodyGetsNoHeader) {
    tool.Write("system.bin", "");
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r.output, "genimghd failed, body " + File("system.bin") + " is empty")) << r.output;
    EXPECT_FALSE(HeaderWritten());
}

// The read position of the program's descriptor of path, when it has one.
std::optional<long long> Position(pid_t pid, const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(proc + "/fd", ec)) {
        if (fs::read_symlink(e.path(), ec) != path || ec) continue;
        std::ifstream info(proc + "/fdinfo/" + e.path().filename().string());
        std::string key;
        long long pos = 0;
        if (info >> key >> pos && key == "pos:") return pos;
    }
    return std::nullopt;
}

// Whether the process has ended (it stays a zombie until it is waited for).
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

// Waits until the program has read part of path: its descriptor of the file
// is past the start (the earlier open that only looks at the file reads
// nothing). False when the program ended first, or at the safety bound.
bool WaitReading(pid_t pid, const std::string& path) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < bound) {
        if (const auto pos = Position(pid, path); pos && *pos > 0) return true;
        if (Ended(pid)) return false;
        ::sched_yield();
    }
    return false;
}

// The body changes while the program hashes it: the program is stopped once
// its descriptor of the body has read part of it (seen in /proc, no timing
// assumed), the body is changed, and the program goes on. A stop that comes
// after the whole body was read proves nothing, and the case is tried again.
TEST_F(GenimghdBodyCli, ABodyThatChangesWhileItIsHashedGetsNoHeader) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } changes[] = {
        {"truncated", [](const std::string& body) { fs::resize_file(body, kBigBody / 2); }},
        {"extended", [](const std::string& body) { std::ofstream(body, std::ios::app) << "more"; }},
        {"replaced by a file of the same size", [](const std::string& body) {
             fs::rename(body, body + ".old");
             std::ofstream(body).close();
             fs::resize_file(body, kBigBody);
         }},
    };
    const std::string body = File("system.bin");
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        bool changedInTime = false;
        for (int attempt = 0; attempt < 3 && !changedInTime; ++attempt) {
            fs::remove(body);
            fs::remove(body + ".old");
            std::ofstream(body).close();
            fs::resize_file(body, kBigBody);
            const pid_t pid = Start("genimghd system", "run.out");
            const bool reading = WaitReading(pid, body);
            ::kill(pid, SIGSTOP);
            const auto pos = Position(pid, body);
            changedInTime = reading && pos && static_cast<std::uintmax_t>(*pos) < kBigBody;
            if (changedInTime) c.change(body);
            ::kill(pid, SIGCONT);
            const auto status = TestSupport::WaitExitWithin(pid, std::chrono::minutes(2));
            const std::string out = tool.Read("run.out");
            ASSERT_TRUE(reading) << out;
            if (!changedInTime) continue;
            EXPECT_EQ(status, 1) << out;
            EXPECT_TRUE(Says(out, "genimghd failed, body " + body + " changed while it was read")) << out;
            EXPECT_FALSE(HeaderWritten());
        }
        EXPECT_TRUE(changedInTime) << "the program read the whole body before it could be stopped";
    }
}

} // namespace
