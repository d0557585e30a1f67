// File outputs: one run, one file (a taken name gets a suffix, another run's
// file is never emptied); only a regular file is opened; a file that cannot be
// opened or written said on standard error with its name and the cause, once
// a stretch of failures, and later records tried again.
#include "Journal/LogFacility.h"

#include "JournalTestSupport.h"
#include "LogFileOpen.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/FileSizeLimit.h"
#include "SharedDefs/UniqueFd.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace Journal;
using JournalTest::JournalFixture;
using JournalTest::StderrOfChild;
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
        // Emptied just before its first line: an output refused before it
        // writes leaves the file as it was.
        FileHandler third(dir.Path("out.log"), mode);
        EXPECT_EQ(third.baseFilename(), dir.Path("out.log"));
        EXPECT_EQ(dir.Read("out.log"), "first\nfirst again\n");
        third.handle(Record("third"));
        EXPECT_EQ(dir.Read("out.log"), "third\n");
        fs::remove(dir.Path("out-1.log"));
    }
}

// A file output that cannot open its file (a removed folder, a FIFO, with or
// without a reader, in every mode, a device) says so once, with the path and
// the cause, and leaves the run going: nothing is opened but a regular file,
// so no record ever waits on a pipe nobody empties.
TEST_F(JournalFixture, AFileThatCannotBeOpenedIsSaidOnceAndNeverHoldsTheRun) {
    const struct {
        const char* what;
        const char* name; // the output's file in the case's folder
        const char* said; // after "--- Logging error --- cannot open log file <path>: "
    } cases[] = {
        {"removed folder", "logs/run.log", "No such file or directory"},
        {"FIFO", "pipe.log", "it is a FIFO"},
        {"FIFO with a reader", "read-pipe.log", "it is a FIFO"},
        {"device", "full.log", "it is a character device"},
    };
    for (const char* mode : {"a", "a+", "w", "w+"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + mode);
            JournalTest::TempDir d;
            fs::create_symlink("/dev/full", d.Path("full.log"));
            TestSupport::MakeFifo(d.Path("pipe.log"));
            TestSupport::MakeFifo(d.Path("read-pipe.log"));
            // A reader that never reads: a pipe opened for writing would fill.
            const SharedDefs::UniqueFd reader = SharedDefs::UniqueFd::Open(d.Path("read-pipe.log"), O_RDONLY | O_NONBLOCK);
            ASSERT_TRUE(reader.valid());
            const std::string path = d.Path(c.name);
            auto out = Delayed(path, mode, false);
            const std::string err = StderrOfChild([&] {
                // More than a pipe holds.
                for (int i = 0; i < 100; ++i) out->handle(Record(std::string(1000, 'x')));
            });
            EXPECT_EQ(err, "--- Logging error --- cannot open log file " + path + ": " + c.said + "\n");
            char byte;
            EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing went into the pipe";
        }
    }
}

// A write that fails (here the file-size limit, as a full disk) is said with
// the path and the cause once for each stretch of failures; the failed
// records are lost, each later one is tried again, and once writes go
// through the log goes on, each record on a line of its own.
TEST_F(JournalFixture, AWriteFailureIsSaidOncePerStretchAndLaterRecordsAreWritten) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the ThreadSanitizer runtime ends the process on SIGXFSZ even when ignored";
#endif
    const std::string path = dir.Path("big.log");
    auto out = Delayed(path, "a", false);
    const std::string err = StderrOfChild([&] {
        std::optional<TestSupport::FileSizeLimit> limit;
        limit.emplace(16);
        out->handle(Record("fits"));                  // 5 bytes
        out->handle(Record(std::string(40, 'x')));    // past the limit: said
        out->handle(Record("lost"));                  // same stretch: not said again
        limit.reset();                                // room again
        out->handle(Record("written again"));
        limit.emplace(16);
        out->handle(Record("fails once more"));       // a new stretch: said again
        limit.reset();
        out->handle(Record("and again"));
    });
    const std::string said = "--- Logging error --- cannot write log file " + path +
                             ": File too large; later lines are tried again\n";
    EXPECT_EQ(err, said + said);
    // What the limit let through of the long record stays, cut short.
    EXPECT_EQ(dir.Read("big.log"), "fits\n" + std::string(11, 'x') + "\nwritten again\n\nand again\n");
}

} // namespace
