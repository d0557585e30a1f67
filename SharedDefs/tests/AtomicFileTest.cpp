// Whole-file replacement through a temporary file and a rename.
#include "SharedDefs/AtomicFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "SharedDefs/Bytes.h"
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
