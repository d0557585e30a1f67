// Script folder, executable folder and the names built on them.
#include "Journal/Paths.h"

#include "JournalTestSupport.h"
#include "PathText.h"

#include <unistd.h>

namespace {

using namespace Journal;
using JournalTest::JournalFixture;
namespace fs = std::filesystem;

std::string Captured(const std::function<std::string()>& call, std::string* result) {
    testing::internal::CaptureStdout();
    *result = call();
    return testing::internal::GetCapturedStdout();
}

TEST(PathText, NormSplitJoin) {
    struct {
        const char* in;
        const char* norm;
    } norms[] = {{"", "."},           {"/a//b/./c/", "/a/b/c"}, {"a/../../b", "../b"},
                 {"/../a", "/a"},     {"a/b/..", "a"},          {"//x/y", "//x/y"},
                 {"///x", "/x"},      {"./", "."}};
    for (const auto& c : norms) EXPECT_EQ(PathText::Norm(c.in), c.norm) << c.in;
    EXPECT_EQ(PathText::Split("/a/b/c.log"), std::make_pair(std::string("/a/b"), std::string("c.log")));
    EXPECT_EQ(PathText::Split("c.log"), std::make_pair(std::string(""), std::string("c.log")));
    EXPECT_EQ(PathText::Split("/c.log"), std::make_pair(std::string("/"), std::string("c.log")));
    EXPECT_EQ(PathText::Join("/", "x"), "/x");
    EXPECT_EQ(PathText::Join("/a", "/b"), "/b");
}

TEST_F(JournalFixture, GetAbsFileJoinsRelativeNamesOnly) {
    std::string r;
    EXPECT_EQ(Captured([] { return GetAbsFile(""); }, &r), "");
    EXPECT_EQ(r, "");
    EXPECT_EQ(Captured([] { return GetAbsFile("/var/x.log"); }, &r), "");
    EXPECT_EQ(r, "/var/x.log");
    EXPECT_EQ(GetAbsFile("logs/../x.log"), dir.Path() + "/logs/../x.log"); // not normalised
    EXPECT_EQ(GetDefaultLogCfgFile(), dir.Path() + "/logging.conf");
}

TEST_F(JournalFixture, ScriptDirFollowsArgumentZero) {
    std::string r;
    SetArgv0((dir.Path() + "/sub/../bin/./prog").c_str());
    EXPECT_EQ(Captured(GetScriptDir, &r), "");
    EXPECT_EQ(r, dir.Path() + "/bin");

    // Argument 0 naming a folder: that folder, announced on the console.
    SetArgv0(dir.Path().c_str());
    EXPECT_EQ(Captured(GetScriptDir, &r), "fl dir:" + dir.Path() + "\n");
    EXPECT_EQ(r, dir.Path());

    // The empty argument 0 is the working folder.
    SetArgv0("");
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(Captured(GetScriptDir, &r), "fl dir:" + cwd + "\n");
    EXPECT_EQ(r, cwd);
}

TEST_F(JournalFixture, WithoutArgumentZeroTheCommandLineIsRead) {
    SetArgv0(nullptr);
    const std::string self = fs::read_symlink("/proc/self/exe").parent_path().string();
    std::string r;
    Captured(GetScriptDir, &r);
    EXPECT_EQ(fs::canonical(r), fs::canonical(self));
}

TEST_F(JournalFixture, ExecutableFolderIgnoresArgumentZeroAndWorkingFolder) {
    const std::string expected = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetPyExeScriptDir(), expected);
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    SetArgv0("/nowhere/prog");
    EXPECT_EQ(GetPyExeScriptDir(), expected);
    fs::current_path(before);
}

} // namespace
