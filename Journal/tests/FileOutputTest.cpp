// File outputs: one run, one file (a taken name gets a suffix, another run's
// file is never emptied), and a file that cannot be opened or written said
// once on standard error with its name and the cause.
#include "Journal/LogFacility.h"

#include "JournalTestSupport.h"
#include "LogFileOpen.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace Journal;
using JournalTest::JournalFixture;
namespace fs = std::filesystem;

LogRecord Record(const std::string& message) {
    LogRecord r;
    r.message = message;
    r.created = std::chrono::system_clock::now();
    return r;
}

std::shared_ptr<FileHandler> Delayed(const std::string& path, const std::string& mode, bool newFile) {
    auto out = std::make_shared<FileHandler>(path, mode, true);
    if (newFile) out->claimNewFile();
    return out;
}

TEST(LogFileNames, SuffixGoesBeforeTheExtension) {
    EXPECT_EQ(SuffixedName("/t/logs/burn2024-03-05-14_07_09.log", 1), "/t/logs/burn2024-03-05-14_07_09-1.log");
    EXPECT_EQ(SuffixedName("/t/logging_output.log", 12), "/t/logging_output-12.log");
    EXPECT_EQ(SuffixedName("/t.d/run", 2), "/t.d/run-2");
    EXPECT_EQ(SuffixedName("/t/.log", 3), "/t/.log-3");
}

// Two runs whose stamped names come out the same: the second creates a file
// of its own beside the first, which keeps every line it had.
TEST_F(JournalFixture, AClaimedNameThatIsTakenGetsTheNextFreeSuffix) {
    dir.Write("run.log", "an earlier run's line\n");
    dir.Write("run-1.log", "another run's line\n");
    auto second = Delayed(dir.Path("run.log"), "w+", true);
    auto third = Delayed(dir.Path("run.log"), "w+", true);
    second->handle(Record("second"));
    third->handle(Record("third"));
    EXPECT_EQ(second->baseFilename(), dir.Path("run-2.log"));
    EXPECT_EQ(third->baseFilename(), dir.Path("run-3.log"));
    EXPECT_EQ(dir.Read("run.log"), "an earlier run's line\n");
    EXPECT_EQ(dir.Read("run-1.log"), "another run's line\n");
    EXPECT_EQ(dir.Read("run-2.log"), "second\n");
    EXPECT_EQ(dir.Read("run-3.log"), "third\n");
}

// "w" empties a file only while no live output holds it: a run writing it
// keeps its lines, the newcomer takes the next name; once free, the name is
// reused and emptied as the mode says.
TEST_F(JournalFixture, RewriteModesLeaveAFileAnotherOutputHolds) {
    for (const char* mode : {"w", "w+"}) {
        SCOPED_TRACE(mode);
        auto first = std::make_shared<FileHandler>(dir.Path("out.log"), mode);
        first->handle(Record("first"));
        auto second = Delayed(dir.Path("out.log"), mode, false);
        second->handle(Record("second"));
        first->handle(Record("first again"));
        EXPECT_EQ(dir.Read("out.log"), "first\nfirst again\n");
        EXPECT_EQ(second->baseFilename(), dir.Path("out-1.log"));
        EXPECT_EQ(dir.Read("out-1.log"), "second\n");

        first->close();
        second->close();
        FileHandler third(dir.Path("out.log"), mode);
        EXPECT_EQ(third.baseFilename(), dir.Path("out.log"));
        EXPECT_EQ(dir.Read("out.log"), "");
        fs::remove(dir.Path("out-1.log"));
    }
}

// Runs body in a child process and returns what it wrote on standard error;
// the child must end normally: a log that fails does not end a run.
std::string StderrOfChild(const std::function<void()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        body();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not end normally";
    return text;
}

struct FailureCase {
    const char* what;
    const char* name;        // the output's file in the case's folder
    rlim_t sizeLimit;        // RLIM_INFINITY: none
    const char* said;        // after "--- Logging error --- cannot "
};

// A file output that cannot open or write its file (a removed folder, a FIFO
// that nobody reads, a full device, the file-size limit) says so once, with the path and the cause,
// drops its later records and leaves the run going.
TEST_F(JournalFixture, AFileThatCannotBeWrittenIsSaidOnce) {
    const FailureCase cases[] = {
        {"removed folder", "logs/run.log", RLIM_INFINITY, "open log file %s: No such file or directory"},
        {"FIFO without a reader", "pipe.log", RLIM_INFINITY, "open log file %s: No such device or address"},
        {"full device", "full.log", RLIM_INFINITY,
         "write log file %s: No space left on device; its further lines are dropped"},
        {"file-size limit", "big.log", 16, "write log file %s: File too large; its further lines are dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
        // The ThreadSanitizer runtime ends the process on SIGXFSZ even when ignored.
        if (c.sizeLimit != RLIM_INFINITY) continue;
#endif
        JournalTest::TempDir d;
        fs::create_symlink("/dev/full", d.Path("full.log"));
        TestSupport::MakeFifo(d.Path("pipe.log"));
        const std::string path = d.Path(c.name);
        auto out = Delayed(path, "a", false);
        const std::string err = StderrOfChild([&] {
            std::optional<TestSupport::FileSizeLimit> limit;
            if (c.sizeLimit != RLIM_INFINITY) limit.emplace(c.sizeLimit);
            out->handle(Record("fits"));
            out->handle(Record(std::string(40, 'x')));
            out->handle(Record("after"));
        });
        std::string said = c.said;
        said.replace(said.find("%s"), 2, path);
        EXPECT_EQ(err, "--- Logging error --- cannot " + said + "\n");
    }
}

} // namespace
