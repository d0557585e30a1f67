// The tool folder and the names built on it.
#include "Journal/Paths.h"

#include "JournalTestSupport.h"
#include "PathText.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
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

// A tool folder set by a host or a test stands for the library's folder, and
// every name built on it follows; unset, the library's folder is back.
TEST_F(JournalFixture, ToolFolderSetStandsForTheLibraryFolder) {
    std::string r;
    EXPECT_EQ(GetToolDirOverride(), dir.Path());
    EXPECT_EQ(Captured(GetScriptDir, &r), ""); // nothing announced
    EXPECT_EQ(r, dir.Path());
    EXPECT_EQ(GetPyExeScriptDir(), dir.Path());
    EXPECT_EQ(GetAbsFile("logs/x.log"), dir.Path("logs/x.log"));

    TestSupport::ToolDirScope unset(std::nullopt);
    EXPECT_EQ(GetToolDirOverride(), std::nullopt);
    const std::string libDir = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetPyExeScriptDir(), libDir);
    EXPECT_EQ(GetScriptDir(), libDir);
    EXPECT_EQ(GetDefaultLogCfgFile(), libDir + "/logging.conf");
}

// The folder that holds libJournal.so: beside the test program, unless a run
// from a copied program (below) names it.
std::string LibraryFolder() {
    const char* given = std::getenv("JOURNAL_TEST_LIB_DIR");
    return given ? given : fs::read_symlink("/proc/self/exe").parent_path().string();
}

TEST_F(JournalFixture, ToolFolderIgnoresTheWorkingFolder) {
    TestSupport::ToolDirScope unset(std::nullopt);
    const std::string expected = LibraryFolder();
    EXPECT_EQ(GetPyExeScriptDir(), expected);
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    EXPECT_EQ(GetPyExeScriptDir(), expected);
    EXPECT_EQ(GetScriptDir(), expected);
    fs::current_path(before);
}

// A program in another folder that loads the library (as a host program loads
// the components) still gets the library's folder, not its own.
TEST_F(JournalFixture, ToolFolderOfAProgramElsewhereIsTheLibraryFolder) {
    if (std::getenv("JOURNAL_TEST_LIB_DIR")) GTEST_SKIP() << "already the copied program";
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string copy = dir.Path("host_prog");
    fs::copy_file(self, copy);
    const std::string filter = "--gtest_filter=JournalFixture.ToolFolderIgnoresTheWorkingFolder";
    const std::string env = "JOURNAL_TEST_LIB_DIR=" + self.parent_path().string();
    // The libraries are not beside the copy: it is told where they are, as a
    // host program elsewhere is.
    const std::string libPath = "LD_LIBRARY_PATH=" + self.parent_path().string();

    std::vector<std::string> envs{env, libPath};
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = copy, quiet = "--gtest_brief=1";
    char* argv[] = {prog.data(), const_cast<char*>(filter.c_str()), quiet.data(), nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv, envp.data());
    if (spawned == EACCES) GTEST_SKIP() << "the temporary folder does not allow running programs";
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copied program saw another folder";
}

} // namespace
