// The safe rewrite that puts a configuration document back into its file.
#include "prodsel/CfgRewrite.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SharedDefs/AtomicFile.h"
#include "IniParse.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

using ini_test::Parse;
using TestSupport::DataPath;
using TestSupport::ReadString;
using TestSupport::TempDir;

// Points the target at config.ini in the temporary folder; tests write that file or leave it
// absent as they need.
GenTarget TargetIn(const TempDir& dir) {
    return GenTarget{dir.Path("config.ini")};
}

// Afterwards the file holds exactly the new document and keeps its 0640 permission bits, and the
// report callback has run. The folder holds one entry, so no extra file is left beside the target.
TEST(CfgRewrite, ReplacesTargetKeepsModeAndLeavesNothingElse) {
    TempDir dir;
    const GenTarget target = TargetIn(dir);
    dir.Write("config.ini", "old content\n");
    ASSERT_EQ(::chmod(target.cfgfile.c_str(), 0640), 0);
    bool reported = false;
    SafeRewrite(Parse("[s]\nk = v\n"), target, SharedDefs::ParaArgs{}, [&] { reported = true; });
    EXPECT_TRUE(reported);
    EXPECT_EQ(ReadString(target.cfgfile), "[s]\nk = v\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.cfgfile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// The golden plain layout goes into the file as it is and reads back to it.
TEST(CfgRewrite, GoldenLayoutReadsBackFromTheFile) {
    // Both golden layouts are written out byte for byte and read back through IniFile to the same
    // text.
    for (const char* name : {"full", "bom"}) {
        SCOPED_TRACE(name);
        const std::string golden = ReadString(DataPath("ini/") + name + ".golden.ini");
        TempDir dir;
        const GenTarget target = TargetIn(dir);
        SafeRewrite(Parse(golden), target, SharedDefs::ParaArgs{}, [] {});
        EXPECT_EQ(ReadString(target.cfgfile), golden);
        IniFile again;
        again.ReadFile(target.cfgfile);
        EXPECT_EQ(again.WriteString(), golden);
    }
}

// A target in a missing folder throws FileWriteError, and the callback never runs, so the report
// comes only after a completed write.
TEST(CfgRewrite, IntoAMissingFolderFailsBeforeTheReport) {
    TempDir dir;
    const std::string cfgfile = dir.Path("no/such/config.ini");
    bool reported = false;
    EXPECT_THROW(SafeRewrite(Parse("[s]\n"), GenTarget{cfgfile}, SharedDefs::ParaArgs{},
                             [&] { reported = true; }),
                 SharedDefs::FileWriteError);
    EXPECT_FALSE(reported);
}

} // namespace
} // namespace SetupArgs
