// Outside files: opened without blocking, regular files only, size caps,
// never a file a log output wrote into.
#include "SharedDefs/InputFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ReadSeam.h"
#include "RegularOpen.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/LogOutputFiles.h"
#include "SharedDefs/ShaDigest.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/TempDir.h"

using namespace SharedDefs;
using TestSupport::TempDir;

namespace {

// The one entry that opens a file for writing (the output door), for a file
// of no role in a run that read none of these.
UniqueFd OpenForWriting(const std::string& path, int flags, mode_t mode = 0666, bool* created = nullptr) {
    return OpenOutput({path, OutputRole::ReadBack}, flags, mode, created);
}

// The door's open without its check: a log output that wrote into a file
// the run reads, as these tests play it.
UniqueFd OpenUnchecked(const std::string& path, int flags) {
    struct stat st{};
    return detail::OpenRegular(path, flags, 0666, st);
}

} // namespace

namespace {

// The fault a read ends in, or nothing when it succeeds.
std::optional<InputFault> FaultOf(const std::function<void()>& read, std::string* what = nullptr) {
    try {
        read();
    } catch (const InputFileError& e) {
        if (what) *what = e.what();
        return e.fault();
    }
    return std::nullopt;
}

} // namespace

TEST(InputFile, OnlyRegularFilesWithinTheCapAreRead) {
    TempDir dir;
    dir.Write("four", "abcd");
    dir.Write("empty", "");
    ASSERT_EQ(::symlink(dir.Path("four").c_str(), dir.Path("link").c_str()), 0);
    TestSupport::MakeFifo(dir.Path("fifo"));
    ::mkdir(dir.Path("folder").c_str(), 0700);
    const struct {
        std::string path;
        std::uint64_t cap;
        std::optional<InputFault> fault;
        const char* says; // in the error text, besides the path
    } cases[] = {
        {dir.Path("four"), 4, std::nullopt, ""},
        {dir.Path("empty"), 0, std::nullopt, ""},
        {dir.Path("link"), kNoSizeCap, std::nullopt, ""},
        {dir.Path("four"), 3, InputFault::TooLarge, "larger than 3 bytes"},
        {dir.Path("missing"), kNoSizeCap, InputFault::Open, "No such file"},
        {dir.Path("fifo"), kNoSizeCap, InputFault::NotRegular, "a FIFO"},
        {dir.Path("folder"), kNoSizeCap, InputFault::NotRegular, "a folder"},
        {"/dev/zero", kNoSizeCap, InputFault::NotRegular, "a character device"},
    };
    for (const auto& c : cases) {
        std::string what;
        std::string bytes;
        EXPECT_EQ(FaultOf([&] { bytes = ReadInputText(c.path, c.cap); }, &what), c.fault) << c.path;
        if (!c.fault) {
            EXPECT_EQ(bytes, c.path.ends_with("empty") ? "" : "abcd");
            continue;
        }
        EXPECT_NE(what.find(c.path), std::string::npos) << what;
        EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
}

TEST(InputFile, OpenedFileIsBlockingAndSized) {
    TempDir dir;
    const std::vector<std::uint8_t> body(100000, 0x5A);
    InputFile in = OpenInputFile(dir.Write("body", body));
    EXPECT_EQ(in.size, body.size());
    EXPECT_EQ(::fcntl(in.fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(ReadInputFile(dir.Path("body"), body.size()), body);
}

TEST(InputFile, AppendTargetMustBeRegularAndIsTruncatedOnlyThen) {
    TempDir dir;
    const std::string fifo = TestSupport::MakeFifo(dir.Path("fifo"));
    // Without a reader or with one: refused, never waited on, nothing written.
    EXPECT_EQ(FaultOf([&] { OpenForWriting(fifo, O_WRONLY | O_APPEND | O_CREAT); }), InputFault::NotRegular);
    UniqueFd reader = UniqueFd::Open(fifo, O_RDONLY | O_NONBLOCK);
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(FaultOf([&] { OpenForWriting(fifo, O_WRONLY | O_TRUNC | O_CREAT); }), InputFault::NotRegular);

    const std::string rec = dir.Write("rec", "old lines");
    UniqueFd fd = OpenForWriting(rec, O_WRONLY | O_TRUNC | O_CREAT);
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(dir.Read("rec"), "");
    EXPECT_TRUE(OpenForWriting(dir.Path("new"), O_WRONLY | O_APPEND | O_CREAT).valid());
    EXPECT_EQ(dir.Read("new"), "");
    // Exclusive creation keeps its meaning: an existing file is not taken.
    std::string what;
    EXPECT_EQ(FaultOf([&] { OpenForWriting(rec, O_WRONLY | O_CREAT | O_EXCL); }, &what), InputFault::Open);
    EXPECT_NE(what.find("File exists"), std::string::npos) << what;
    // A dangling link is followed and its target created, as open(2) does.
    ASSERT_EQ(::symlink(dir.Path("target").c_str(), dir.Path("dangling").c_str()), 0);
    EXPECT_TRUE(OpenForWriting(dir.Path("dangling"), O_WRONLY | O_CREAT).valid());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path("target")));
}

// A terminal named as an input (a board's port typed in a file's place) is
// refused by every reader without being opened: an open would raise its modem
// lines and reset the board on it, and could make it the controlling
// terminal of a host started without one.
TEST(InputFile, ATerminalIsRefusedWithoutBeingOpened) {
    TestSupport::PtyPair pty;
    const std::string tty = pty.SlavePath();
    TestSupport::OpenWatch watch(tty);
    const struct {
        const char* reader;
        std::function<void()> read;
    } readers[] = {
        {"OpenInputFile", [&] { OpenInputFile(tty); }},
        {"ReadInputText", [&] { ReadInputText(tty, kSmallFileCap); }},
        {"ReadInputFile", [&] { ReadInputFile(tty, kNoSizeCap); }},
        {"ReadInputHead", [&] { ReadInputHead(tty, 148); }},
        {"the output door, appending", [&] { OpenForWriting(tty, O_WRONLY | O_APPEND | O_CREAT); }},
        {"the output door, rewriting", [&] { OpenForWriting(tty, O_RDWR | O_TRUNC); }},
    };
    for (const auto& r : readers) {
        std::string what;
        EXPECT_EQ(FaultOf(r.read, &what), InputFault::NotRegular) << r.reader;
        EXPECT_EQ(what, tty + " is a character device") << r.reader;
    }
    EXPECT_EQ(InputProblem(tty), "is a character device");
    EXPECT_FALSE(ShaFileDigest(tty));
    EXPECT_FALSE(watch.Opened()) << "the terminal was opened";
}

// What the line that refuses a file says after its path.
TEST(InputFile, AProblemNamesWhatThePathIs) {
    TempDir dir;
    dir.Write("file", "x");
    TestSupport::MakeFifo(dir.Path("fifo"));
    ::mkdir(dir.Path("folder").c_str(), 0700);
    ASSERT_EQ(::symlink(dir.Path("gone").c_str(), dir.Path("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("loop").c_str(), dir.Path("loop").c_str()), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {dir.Path("file"), ""},
        {dir.Path("missing"), "does not exist"},
        {dir.Path("file/below"), "does not exist"},
        {dir.Path("dangling"), "does not exist"},
        {dir.Path("loop"), kLinkLoopProblem},
        {dir.Path("fifo"), "is a FIFO"},
        {dir.Path("folder"), "is a folder"},
        {"/dev/null", "is a character device"},
        {dir.Path("fi") + std::string(1, '\0') + "le", "holds a NUL byte"},
        {"", "is empty text"},
    };
    for (const auto& c : cases) EXPECT_EQ(InputProblem(c.path), c.says) << c.path;
    // Without permission to read (root reads everything).
    if (::geteuid() != 0) {
        ::chmod(dir.Path("file").c_str(), 0200);
        EXPECT_EQ(InputProblem(dir.Path("file")), "cannot be read (Permission denied)");
    }
}

// A file a log output of this process wrote into may hold log lines in place
// of its bytes: every reader refuses it, by any name (a hard link, a symlink,
// a new name after a rename), after the output closed, and says so; another
// file, and a new file made at its name once it is gone, are read as ever.
TEST(InputFile, AFileALogOutputWroteIntoIsNeverAnInput) {
    TempDir dir;
    const std::string body = dir.Write("body.bin", "image bytes");
    {
        UniqueFd out = OpenUnchecked(body, O_WRONLY | O_APPEND);
        NoteLogOutputFile(out.get());
    }
    ASSERT_EQ(::link(body.c_str(), dir.Path("hard.bin").c_str()), 0);
    ASSERT_EQ(::symlink(body.c_str(), dir.Path("soft.bin").c_str()), 0);
    const std::string other = dir.Write("other.bin", "image bytes");
    for (const std::string& path : {body, dir.Path("hard.bin"), dir.Path("soft.bin")}) {
        const struct {
            const char* reader;
            std::function<void()> read;
        } readers[] = {
            {"OpenInputFile", [&] { OpenInputFile(path); }},
            {"ReadInputText", [&] { ReadInputText(path, kSmallFileCap); }},
            {"ReadInputFile", [&] { ReadInputFile(path, kNoSizeCap); }},
            {"ReadInputHead", [&] { ReadInputHead(path, 4); }},
        };
        for (const auto& r : readers) {
            SCOPED_TRACE(path + ", " + r.reader);
            std::string what;
            EXPECT_EQ(FaultOf(r.read, &what), InputFault::LogOutput);
            EXPECT_EQ(what, path + " is a log file of this run (logging.conf names it): it may hold log lines "
                                   "and is not used");
        }
        EXPECT_EQ(InputProblem(path), kLogOutputProblem) << path;
        EXPECT_FALSE(ShaFileDigest(path)) << path;
    }
    EXPECT_EQ(ReadInputText(other, kSmallFileCap), "image bytes");
    EXPECT_EQ(InputProblem(other), "");

    ASSERT_EQ(::rename(body.c_str(), dir.Path("renamed.bin").c_str()), 0);
    EXPECT_EQ(InputProblem(dir.Path("renamed.bin")), kLogOutputProblem);
    ASSERT_EQ(::unlink(dir.Path("renamed.bin").c_str()), 0);
    ASSERT_EQ(::unlink(dir.Path("hard.bin").c_str()), 0);
    // The name is free again: what is made there now is a file of its own.
    dir.Write("body.bin", "new bytes");
    EXPECT_EQ(ReadInputText(body, kSmallFileCap), "new bytes");
}

namespace {

// A log output's first line into a file: noted first, then written, as
// every file output does.
void FirstLogLineInto(const std::string& path) {
    UniqueFd out = OpenUnchecked(path, O_WRONLY | O_APPEND);
    NoteLogOutputFile(out.get());
    const std::string line = "INFO a log line\n";
    ASSERT_TRUE(WriteAll(out.get(), {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}));
}

} // namespace

// A log output that writes its first line into a file while the file is
// read: every reader refuses what it read, as it would at the open; a file
// no output touched is read whole as ever.
TEST(InputFile, AFileALogOutputWritesIntoWhileItIsReadIsRefused) {
    TempDir dir;
    const Bytes body(3 * 65536 + 5, 0x5A);
    const struct {
        const char* reader;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"ReadInputText", [](const std::string& p) { ReadInputText(p, kSmallFileCap); }},
        {"ReadInputFile", [](const std::string& p) { ReadInputFile(p, kNoSizeCap); }},
        {"ReadInputHead", [](const std::string& p) { ReadInputHead(p, 16); }},
        {"ReadInput",
         [](const std::string& p) {
             const InputFile in = OpenInputFile(p);
             Bytes chunk(4096);
             while (ReadInput(in, chunk) == static_cast<long long>(chunk.size())) {
             }
         }},
        {"ReadInputAt",
         [&](const std::string& p) {
             const InputFile in = OpenInputFile(p);
             Bytes chunk(8);
             ReadInputAt(in, chunk, body.size() - 8);
         }},
        {"ShaFileDigest",
         [](const std::string& p) {
             if (!ShaFileDigest(p)) throw InputFileError(InputFault::LogOutput, EBUSY, "no digest");
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const std::string path = dir.Write(std::string(r.reader) + ".bin", body);
        {
            // The line goes in the moment the reader has its first bytes.
            const ReadSeam::AfterNextRead seam(path, [&] { FirstLogLineInto(path); });
            EXPECT_EQ(FaultOf([&] { r.read(path); }), InputFault::LogOutput);
            EXPECT_TRUE(seam.Done()) << "the log line went in while the file was read";
        }
        EXPECT_EQ(InputProblem(path), kLogOutputProblem);

        const std::string untouched = dir.Write(std::string(r.reader) + "-kept.bin", body);
        EXPECT_EQ(FaultOf([&] { r.read(untouched); }), std::nullopt);
    }
}

// A stop asked while a large file is read ends the read at its next piece,
// whichever way the file is read in pieces, and every read of the command
// after it, whoever took the stop; without one the file is read whole.
TEST(InputFile, AStopEndsAReadBetweenItsPieces) {
    TempDir dir;
    const Bytes body(3 * (1 << 20) + 5, 0x5A);
    const struct {
        const char* reader;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"ReadInputText", [&](const std::string& p) { EXPECT_EQ(ReadInputText(p, kSmallFileCap).size(), body.size()); }},
        {"ReadInputFile", [&](const std::string& p) { EXPECT_EQ(ReadInputFile(p, kNoSizeCap), body); }},
        {"ReadInput",
         [](const std::string& p) {
             const InputFile in = OpenInputFile(p);
             Bytes chunk(65536);
             while (ReadInput(in, chunk) == static_cast<long long>(chunk.size())) {
             }
         }},
        {"ShaFileDigest", [](const std::string& p) { EXPECT_TRUE(ShaFileDigest(p)); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const std::string path = dir.Write(std::string(r.reader) + ".bin", body);
        {
            const BreakScope command;
            const ReadSeam::AfterNextRead seam(path, [] { RequestUserBreak(); });
            EXPECT_THROW(r.read(path), UserBreak);
            EXPECT_TRUE(seam.Done());
            // The stop is taken, and the command stays stopped.
            EXPECT_THROW(r.read(path), UserBreak) << "a read after the stop was taken";
        }
        {
            // A stop a step took and did not pass on.
            const BreakScope command;
            RequestUserBreak();
            EXPECT_THROW(CheckUserBreak(), UserBreak);
            EXPECT_THROW(r.read(path), UserBreak) << "a read after a step took the stop";
        }
        ResetUserBreak();
        EXPECT_NO_THROW(r.read(path));
    }
}

// Whether an open made the file: an output takes back only a file of its own,
// one made where a dangling link points included.
TEST(InputFile, AnOpenTellsWhetherItMadeTheFile) {
    TempDir dir;
    const std::string old = dir.Write("old.log", "lines");
    ASSERT_EQ(::symlink("made.log", dir.Path("dangling.log").c_str()), 0);
    ASSERT_EQ(::symlink("old.log", dir.Path("there.log").c_str()), 0);
    const struct {
        std::string path;
        int flags;
        bool made;
    } cases[] = {
        {old, O_WRONLY | O_APPEND | O_CREAT, false},
        {dir.Path("there.log"), O_WRONLY | O_APPEND | O_CREAT, false},
        {dir.Path("new.log"), O_WRONLY | O_APPEND | O_CREAT, true},
        {dir.Path("excl.log"), O_WRONLY | O_CREAT | O_EXCL, true},
        {dir.Path("dangling.log"), O_WRONLY | O_APPEND | O_CREAT, true},
    };
    for (const auto& c : cases) {
        bool created = !c.made;
        EXPECT_TRUE(OpenForWriting(c.path, c.flags, 0666, &created).valid()) << c.path;
        EXPECT_EQ(created, c.made) << c.path;
    }
    struct stat st{};
    EXPECT_EQ(::lstat(dir.Path("made.log").c_str(), &st), 0) << "made where the link points";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(::lstat(dir.Path("dangling.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
}

// The cause a refusal leaves for the command's closing line.
TEST(InputFile, ALogFileProblemIsACauseOfItsOwn) {
    NoteInputProblem("/t/body.bin", kLogOutputProblem);
    const FileCauseNote note = TakeFileCause();
    EXPECT_EQ(note.kind, FileCause::LogOutput);
    EXPECT_EQ(note.text, std::string("/t/body.bin ") + kLogOutputProblem);
    NoteInputProblem("/t/fifo", "is a FIFO");
    EXPECT_EQ(TakeFileCause().kind, FileCause::NotRegular);
    // "is a link loop" is no "is a <kind of file>".
    NoteInputProblem("/t/loop", kLinkLoopProblem);
    EXPECT_EQ(TakeFileCause().kind, FileCause::LinkLoop);
}

// Out of descriptors, a file is not at fault: the problem names the limit of
// this process, and the cause left for the closing line is the limit's.
TEST(InputFile, AProcessOutOfDescriptorsIsToldSoNotAsAnUnreadableFile) {
    TempDir dir;
    dir.Write("file", "x");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    const int err = errno;
    const std::string problem = InputProblem(dir.Path("file"));
    for (const int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(err, EMFILE);
    EXPECT_EQ(problem, "cannot be opened: the tool's process reached its own limit of open files (Too many open "
                       "files)");
    NoteInputProblem(dir.Path("file"), problem);
    EXPECT_EQ(TakeFileCause().kind, FileCause::OwnFileLimit);
    NoteInputProblem(dir.Path("file"), FileLimitProblem(ENFILE));
    EXPECT_EQ(TakeFileCause().kind, FileCause::SystemFileLimit);
}
