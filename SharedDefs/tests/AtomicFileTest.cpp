// Whole-file replacement through a temporary file and a rename.
#include "SharedDefs/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "SharedDefs/Bytes.h"
#include "TestSupport/OtherUser.h"
#include "TestSupport/TempDir.h"

using namespace SharedDefs;
using TestSupport::TempDir;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

int Entries(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// Sets the process umask for one test and puts the old one back.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// The failure a write is expected to end in.
FileWriteError Failure(const std::function<void()>& write) {
    try {
        write();
    } catch (const FileWriteError& e) {
        return e;
    }
    ADD_FAILURE() << "the write succeeded";
    return FileWriteError(FileWriteError::Step::Create, 0, "");
}

} // namespace

TEST(AtomicFile, ModeOfTheWrittenFile) {
    UmaskScope mask(027);
    TempDir dir;
    const std::string kept = dir.Write("kept", "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    const std::string forced = dir.Write("forced", "old");
    ASSERT_EQ(::chmod(forced.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::optional<mode_t> mode;
        unsigned expected;
    } cases[] = {
        {kept, std::nullopt, 0604},           // a replaced file keeps its bits, umask or not
        {dir.Path("new"), std::nullopt, 0640}, // a new file: 0666 less the umask
        {forced, 0644, 0644},                  // exact bits, whatever was there
        {dir.Path("exact"), 0644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteFileAtomic(c.path, std::string_view("new content"), c.mode);
        EXPECT_EQ(dir.Read(std::filesystem::path(c.path).filename()), "new content");
        EXPECT_EQ(ModeOf(c.path), c.expected);
    }
    EXPECT_EQ(Entries(dir.Path()), 4) << "no temporary file is left";
}

TEST(AtomicFile, BinaryContentAndEmptyFiles) {
    TempDir dir;
    const Bytes bytes{0x00, 0xFF, 0x0A, 0x00};
    WriteFileAtomic(dir.Path("b"), bytes);
    EXPECT_EQ(TestSupport::ReadBytes(dir.Path("b")), bytes);
    WriteFileAtomic(dir.Path("b"), Bytes{});
    EXPECT_EQ(dir.Read("b"), "");
}

TEST(AtomicFile, SecretFilesAreOwnerOnlyAndNeverReplaceOne) {
    UmaskScope mask(0);
    TempDir dir;
    WriteSecretFile(dir.Path("priv.key"), "secret");
    EXPECT_EQ(ModeOf(dir.Path("priv.key")), 0600u);
    EXPECT_EQ(dir.Read("priv.key"), "secret");

    const FileWriteError e = Failure([&] { WriteSecretFile(dir.Path("priv.key"), "other"); });
    EXPECT_EQ(e.step(), FileWriteError::Step::Rename);
    EXPECT_EQ(e.err(), EEXIST);
    EXPECT_EQ(std::string(e.what()), "will not replace " + dir.Path("priv.key") + ": File exists");
    EXPECT_EQ(dir.Read("priv.key"), "secret");
    EXPECT_EQ(Entries(dir.Path()), 1);
}

TEST(AtomicFile, FailuresLeaveNothingBehind) {
    TempDir dir;
    const FileWriteError noFolder =
        Failure([&] { WriteFileAtomic(dir.Path("no/such/file"), std::string_view("x")); });
    EXPECT_EQ(noFolder.step(), FileWriteError::Step::Create);
    EXPECT_EQ(noFolder.err(), ENOENT);

    // A folder in the target's place is not replaced.
    std::filesystem::create_directory(dir.Path("folder"));
    EXPECT_EQ(Failure([&] { WriteFileAtomic(dir.Path("folder"), std::string_view("x")); }).step(),
              FileWriteError::Step::Create);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder")));
    EXPECT_EQ(Entries(dir.Path()), 1);
}

// A replace rewrites the file that the user has: through its links, with its
// bits; what is not a regular file is refused before anything is written,
// whether it is the target or the source of a copy.
TEST(AtomicFile, ReplaceFollowsLinksKeepsBitsAndRefusesSpecialFiles) {
    namespace fs = std::filesystem;
    UmaskScope mask(022);
    TempDir dir;
    const std::string real = dir.Write("conf/real.ini", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("conf/real.ini", dir.Path("link1"));
    fs::create_symlink(dir.Path("link1"), dir.Path("link2")); // a chain, absolute then relative
    const std::string src = dir.Write("src.bin", "copied");
    const struct {
        const char* what;
        std::function<void()> replace;
        const char* content;
    } writes[] = {
        {"write", [&] { WriteFileAtomic(dir.Path("link2"), std::string_view("written")); }, "written"},
        {"copy", [&] { CopyFileAtomic(src, dir.Path("link2")); }, "copied"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        w.replace();
        EXPECT_TRUE(fs::is_symlink(dir.Path("link2")));
        EXPECT_TRUE(fs::is_symlink(dir.Path("link1")));
        EXPECT_EQ(dir.Read("conf/real.ini"), w.content);
        EXPECT_EQ(ModeOf(real), 0600u);
        EXPECT_EQ(Entries(dir.Path("conf")), 1) << "the temporary file was beside the real file";
    }
    // A link to a file not there yet: the file is made where the link points.
    fs::create_symlink("conf/later.ini", dir.Path("dangling"));
    WriteFileAtomic(dir.Path("dangling"), std::string_view("made"));
    EXPECT_EQ(dir.Read("conf/later.ini"), "made");
    EXPECT_EQ(ModeOf(dir.Path("conf/later.ini")), 0644u);

    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir.Path("to_fifo"));
    fs::create_symlink("loop_b", dir.Path("loop_a"));
    fs::create_symlink("loop_a", dir.Path("loop_b"));
    const struct {
        const char* what;
        std::function<void()> replace;
        int err;
    } refusals[] = {
        {"a FIFO target", [&] { WriteFileAtomic(dir.Path("fifo"), std::string_view("x")); }, EINVAL},
        {"a link to a FIFO", [&] { CopyFileAtomic(src, dir.Path("to_fifo")); }, EINVAL},
        {"a link loop", [&] { WriteFileAtomic(dir.Path("loop_a"), std::string_view("x")); }, ELOOP},
        {"a FIFO source, never waited on", [&] { CopyFileAtomic(dir.Path("fifo"), dir.Path("conf/real.ini")); },
         EINVAL},
    };
    for (const auto& r : refusals) {
        const FileWriteError e = Failure(r.replace);
        EXPECT_EQ(e.step(), FileWriteError::Step::Create) << r.what;
        EXPECT_EQ(e.err(), r.err) << r.what;
    }
    EXPECT_EQ(fs::status(dir.Path("fifo")).type(), fs::file_type::fifo);
    EXPECT_EQ(dir.Read("conf/real.ini"), "copied");
    EXPECT_EQ(Entries(dir.Path("conf")), 2);
}

TEST(AtomicFile, StagedContentReplacesNothingUntilCommitted) {
    TempDir dir;
    const std::string a = dir.Write("a", "old a");
    const std::string src = dir.Write("src", "new b");
    {
        StagedFile wa = StagedFile::Write(a, Bytes{'n', 'e', 'w'});
        StagedFile cb = StagedFile::Copy(src, dir.Path("b"));
        EXPECT_EQ(TestSupport::ReadString(cb.StagedPath()), "new b");
        EXPECT_EQ(cb.Target(), dir.Path("b"));
        EXPECT_EQ(dir.Read("a"), "old a");
        EXPECT_FALSE(std::filesystem::exists(dir.Path("b")));
        wa.Commit();
    }
    EXPECT_EQ(dir.Read("a"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("b"))) << "dropped uncommitted";
    EXPECT_EQ(Entries(dir.Path()), 2);
}

namespace {

// Sets path's modification time secs seconds into the past.
void Age(const std::string& path, int secs) {
    const auto t = std::filesystem::last_write_time(path) - std::chrono::seconds(secs);
    std::filesystem::last_write_time(path, t);
}

} // namespace

// A crash leaves a temporary file beside its target; the next rewrite of that
// target removes it, unless a writer still holds it or it may be just made.
// A name is only a name: a link named like a leftover stays, its target
// untouched, and so does a file named so that has a name elsewhere too.
TEST(AtomicFile, ARewriteRemovesItsOwnCrashLeftovers) {
    namespace fs = std::filesystem;
    TempDir dir;
    dir.Write("config.ini", "old");
    const std::string stale = dir.Write(".config.ini.0123456789ab", "half");
    const std::string held = dir.Write(".config.ini.00000000abcd", "in use");
    const std::string young = dir.Write(".config.ini.fedcba987654", "just made");
    const std::string other = dir.Write(".other.ini.0123456789ab", "not ours");
    const std::string unlike = dir.Write(".config.ini.bak", "not a temporary name");
    const std::string pointed = dir.Write("keys/priv.key", "a file a link names");
    const std::string link = dir.Path(".config.ini.00000000111a");
    fs::create_symlink(pointed, link);
    const std::string named = dir.Write("keys/pub.key", "a file of two names");
    const std::string twice = dir.Path(".config.ini.00000000222b");
    fs::create_hard_link(named, twice);
    for (const std::string& p : {stale, held, other, unlike, pointed, named}) Age(p, 3600);
    const int lock = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    WriteFileAtomic(dir.Path("config.ini"), std::string_view("new"));
    ::close(lock);
    EXPECT_EQ(dir.Read("config.ini"), "new");
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string& p : {held, young, other, unlike, twice}) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    EXPECT_EQ(dir.Read("keys/priv.key"), "a file a link names");
    EXPECT_EQ(dir.Read("keys/pub.key"), "a file of two names");
    EXPECT_EQ(fs::hard_link_count(named), 2u);
}

// A staged set goes in whole or not at all: when one target cannot be
// replaced, those already replaced get their old content back and a target
// that was new goes again.
TEST(AtomicFile, AStagedSetIsPutInPlaceWholeOrNotAtAll) {
    TempDir dir;
    dir.Write("a", "old a");
    dir.Write("c", "old c");
    std::vector<StagedFile> set;
    set.push_back(StagedFile::Write(dir.Path("a"), Bytes{'n', 'a'}));
    set.push_back(StagedFile::Write(dir.Path("b"), Bytes{'n', 'b'}));
    set.push_back(StagedFile::Write(dir.Path("c"), Bytes{'n', 'c'}));
    // Something takes c's place before the set goes in.
    std::filesystem::remove(dir.Path("c"));
    std::filesystem::create_directories(dir.Path("c/inside"));
    const FileWriteError e = Failure([&] { CommitAll(set); });
    EXPECT_EQ(e.step(), FileWriteError::Step::Rename);
    EXPECT_EQ(dir.Read("a"), "old a");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("b")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("c/inside")));
    set.clear();
    EXPECT_EQ(Entries(dir.Path()), 2) << "no temporary or kept file is left";

    std::filesystem::remove_all(dir.Path("c"));
    set.push_back(StagedFile::Write(dir.Path("a"), Bytes{'n', 'a'}));
    set.push_back(StagedFile::Write(dir.Path("b"), Bytes{'n', 'b'}));
    CommitAll(set);
    EXPECT_EQ(dir.Read("a"), "na");
    EXPECT_EQ(dir.Read("b"), "nb");
    EXPECT_EQ(Entries(dir.Path()), 2);
}

// A folder that takes no new file while the file itself may be written: the
// file is rewritten in place rather than the write failing. Run by a user
// without root's bypass of permissions.
TEST(AtomicFile, AFileInAReadOnlyFolderIsRewrittenInPlace) {
    TempDir dir;
    const std::string folder = dir.Path("ro");
    std::filesystem::create_directory(folder);
    const std::string cfg = dir.Write("ro/config.ini", "old and longer");
    ASSERT_EQ(::chmod(cfg.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        try {
            WriteFileAtomic(cfg, std::string_view("new"));
            WriteFileAtomic(folder + "/fresh.ini", std::string_view("x")); // no file to rewrite: fails
        } catch (const FileWriteError& e) {
            ::_exit(e.err() == EACCES ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("ro/config.ini"), "new");
    EXPECT_EQ(Entries(folder), 1);
}

// The same folder, but the file there is a hard link of a file elsewhere (a
// library of the tool, say): written in place, the other name would change
// too. The write fails with the folder's refusal and both names keep their
// bytes. Run by a user without root's bypass of permissions.
TEST(AtomicFile, AHardLinkInAReadOnlyFolderIsNeverRewrittenInPlace) {
    TempDir dir;
    const std::string folder = dir.Path("ro");
    std::filesystem::create_directory(folder);
    const std::string library = dir.Write("libTool.so", std::string(4000, 'L'));
    ASSERT_EQ(::chmod(library.c_str(), 0666), 0);
    ASSERT_EQ(::link(library.c_str(), (folder + "/rb.bin").c_str()), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const auto status = TestSupport::ExitStatusAsOtherUser([&] {
        try {
            WriteFileAtomic(folder + "/rb.bin", std::string_view("148 bytes of a read"));
        } catch (const FileWriteError& e) {
            return e.err() == EACCES ? 0 : 2;
        }
        return 1;
    });
    ::chmod(folder.c_str(), 0755);
    if (!status) GTEST_SKIP() << TestSupport::kNoOtherUser;
    EXPECT_EQ(*status, 0) << "1: written, 2: another failure";
    EXPECT_EQ(dir.Read("libTool.so"), std::string(4000, 'L'));
    EXPECT_EQ(Entries(folder), 1);
}
