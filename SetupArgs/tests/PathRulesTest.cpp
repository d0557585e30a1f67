/*
 * Checks the path rules that tables of cases can pin down: the absolute test, normalisation,
 * folder part, resolving a name against a base, and separator translation. Each row names its
 * Platform, so the Windows rules run on a Linux host. The later tests cover the tool folder and
 * the top configuration file, which are process-wide state. A scope object swaps the tool folder,
 * and a fixture restores the working folder.
 */
#include "SetupArgs/PathRules.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace SetupArgs {
namespace {

using TestSupport::TempDir;
using TestSupport::ToolDirScope;

// Short names keep each table row on one line.
constexpr Platform L = Platform::Linux;
constexpr Platform W = Platform::Windows;

struct AbsCase {
    Platform plat;
    const char* path;
    bool absolute;
};

// On Linux only a leading '/' makes a path absolute. On Windows a drive with a separator, any
// single leading separator or a "\\\\server\\share" name counts, but a bare drive ("C:", "C:a")
// does not.
TEST(PathRules, AbsoluteTable) {
    const AbsCase cases[] = {
        {L, "/a/b", true},     {L, "a/b", false},    {L, "", false},          {L, "C:\\a", false},
        {L, "\\a", false},     {W, "C:\\a", true},   {W, "c:/a", true},       {W, "\\a", true},
        {W, "/a", true},       {W, "C:a", false},    {W, "a\\b", false},      {W, "\\\\srv\\share", true},
        {W, "", false},        {W, "C:", false},
    };
    for (const AbsCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsAbsPath(c.path, c.plat), c.absolute);
    }
}

struct TextCase {
    Platform plat;
    const char* in;
    const char* out;
};

// Repeated separators, "." and trailing separators go away, and ".." removes the component before
// it. At a root it is dropped ("/../a" gives "/a"), while at the start of a relative path it stays
// ("a/../../b" gives "../b"). Empty input gives ".". Windows output uses backslashes and keeps a
// UNC share or drive as its root.
TEST(PathRules, NormaliseTable) {
    const TextCase cases[] = {
        {L, "/a//b/./c/", "/a/b/c"},
        {L, "/a/b/../c", "/a/c"},
        {L, "/../a", "/a"},
        {L, "a/../../b", "../b"},
        {L, "./", "."},
        {L, "", "."},
        {L, "a\\b/../c", "c"},            // a backslash is no separator on Linux
        {W, "C:/a//b/./c/", "C:\\a\\b\\c"},
        {W, "C:\\a\\..\\..\\b", "C:\\b"},
        {W, "a/b\\..\\c", "a\\c"},
        {W, "\\\\srv\\share\\x\\..\\y", "\\\\srv\\share\\y"},
        {W, "C:a\\..\\b", "C:b"},
        {W, "/dir/f", "\\dir\\f"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormPath(c.in, c.plat), c.out);
    }
}

// Expects the text before the last separator, keeping a root's own separator ("/config.ini" gives
// "/"). A bare name gives "". The separator kind stays as written ("D:/x").
TEST(PathRules, FolderPartTable) {
    const TextCase cases[] = {
        {L, "/a/b/config.ini", "/a/b"}, {L, "/config.ini", "/"},     {L, "config.ini", ""},
        {L, "/a/b/", "/a/b"},           {W, "C:\\a\\cfg.ini", "C:\\a"}, {W, "C:\\cfg.ini", "C:\\"},
        {W, "C:cfg.ini", "C:"},         {W, "D:/x/y.ini", "D:/x"},   {W, "\\\\srv\\share\\c.ini", "\\\\srv\\share\\"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DirPart(c.in, c.plat), c.out);
    }
}

struct ResolveCase {
    Platform plat;
    const char* base;
    const char* fname;
    const char* out;
};

// Empty and absolute names come back untouched. Relative names are joined to the base and
// normalised. A Windows drive-relative name on the base's drive, matched case-insensitively, joins
// the base ("c:x.bin" gives "C:\\tool\\x.bin"), while another drive's stays as is.
TEST(PathRules, ResolveTable) {
    const ResolveCase cases[] = {
        {L, "/tool", "", ""},
        {L, "/tool", "/abs/../x//y", "/abs/../x//y"}, // absolute names come back untouched
        {L, "/tool", "img/../a.bin", "/tool/a.bin"},
        {L, "/tool/", "./a.bin", "/tool/a.bin"},
        {L, "/cfg/dir", "../images\\a.bin", "/cfg/images\\a.bin"},
        {W, "C:\\tool", "", ""},
        {W, "C:\\tool", "D:\\abs\\..\\x", "D:\\abs\\..\\x"},
        {W, "C:\\tool", "\\root\\x", "\\root\\x"},
        {W, "C:\\tool", "img/../sub/a.bin", "C:\\tool\\sub\\a.bin"},
        {W, "C:\\cfg\\dir", "..\\images/a.bin", "C:\\cfg\\images\\a.bin"},
        {W, "C:\\tool", "c:x.bin", "C:\\tool\\x.bin"},
        {W, "C:\\tool", "D:x.bin", "D:x.bin"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.fname);
        EXPECT_EQ(ResolveAgainst(c.base, c.fname, c.plat), c.out);
    }
}

// Backslashes become slashes only for Linux. The host check shows these tests expect a Linux host.
TEST(PathRules, TransPlatPath) {
    EXPECT_EQ(TransPlatPath("img\\sub/a.bin", L), "img/sub/a.bin");
    EXPECT_EQ(TransPlatPath("img/sub/a.bin", L), "img/sub/a.bin");
    EXPECT_EQ(TransPlatPath("img\\sub/a.bin", W), "img\\sub/a.bin");
    EXPECT_EQ(TransPlatPath("", L), "");
    EXPECT_EQ(HostPlatform(), L);
}

// With no override, the tool folder is the absolute folder holding libSetupArgs.so, and the
// default config.ini sits there.
TEST(PathRules, ToolFolderOfARealRunHoldsThisLibrary) {
    ToolDirScope realRun(std::nullopt);
    const std::string dir = GetPyExeScriptDir();
    EXPECT_TRUE(IsAbsPath(dir, L));
    EXPECT_TRUE(std::filesystem::exists(dir + "/libSetupArgs.so"));
    EXPECT_EQ(GetDefaultCfgFile(), dir + "/config.ini");
}

// While the scope lives, tool-folder files resolve against the temporary folder, and absolute and
// empty names pass through.
TEST(PathRules, ToolFilesFollowTheToolFolder) {
    TempDir tool;
    ToolDirScope scope(tool.Path());
    EXPECT_EQ(GetPyExeScriptDir(), tool.Path());
    EXPECT_EQ(GetDefaultCfgFile(), tool.Path("config.ini"));
    EXPECT_EQ(GetDefaultAbsFile("x/../cfg.digest"), tool.Path("cfg.digest"));
    EXPECT_EQ(GetDefaultAbsFile("/abs//x"), "/abs//x");
    EXPECT_EQ(GetDefaultAbsFile(""), "");
}

// The working folder is process-wide and the test below changes it, so each test puts it back.
class TopCfgFileTest : public ::testing::Test {
protected:
    void SetUp() override { savedCwd_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(savedCwd_); }
    std::filesystem::path savedCwd_;
};

TEST_F(TopCfgFileTest, SetAndResolveAgainstItsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path("cfg/sub"));
    dir.Write("cfg/config.ini", "[config]\n");

    // A relative name is taken from the working folder, not the tool folder.
    std::filesystem::current_path(dir.Path("cfg/sub"));
    // Resolved from cfg/sub and normalised, so the stored name is cfg/config.ini. Image files then
    // resolve against its folder, while the default file stays in the tool folder.
    ASSERT_EQ(SetTopCfgFile(std::string("..//./config.ini")), 0);
    EXPECT_EQ(GetTopCfgFile(), dir.Path("cfg/config.ini"));
    EXPECT_EQ(GetPkgCfgFileAbsDir(), dir.Path("cfg"));
    EXPECT_EQ(GetImageAbsFile("images/../a.bin"), dir.Path("cfg/a.bin"));
    EXPECT_EQ(GetImageAbsFile("/abs/a.bin"), "/abs/a.bin");
    EXPECT_EQ(GetImageAbsFile(""), "");
    EXPECT_EQ(GetDefaultCfgFile(), GetPyExeScriptDir() + "/config.ini");

    // A folder is accepted as it stands.
    ASSERT_EQ(SetTopCfgFile(dir.Path("cfg/sub")), 0);
    // A folder is kept as given, not reduced to its parent.
    EXPECT_EQ(GetTopCfgFile(), dir.Path("cfg/sub"));

    // Refusals keep the previous file.
    for (const std::optional<std::string>& bad :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(dir.Path("no.ini"))}) {
        // A missing, empty or nonexistent name fails and keeps the folder set just before.
        EXPECT_EQ(SetTopCfgFile(bad), SharedDefs::FileNotExistErr);
        EXPECT_EQ(GetTopCfgFile(), dir.Path("cfg/sub"));
    }
}

} // namespace
} // namespace SetupArgs
