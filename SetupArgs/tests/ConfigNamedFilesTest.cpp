// The files a configuration text names, read without the ini rules: a text
// the reader refuses, or whose load stops at a typo, still gives every
// existing file its values name, against the configuration's folder and the
// tool folder; comments, section lines and values that name no file give
// nothing.
#include "SetupArgs/ConfigNamedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace {

TEST(ConfigNamedFiles, EveryExistingFileAValueNamesEvenInAnUnreadableText) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string body = cfgDir.Write("bl.bin", "body");
    const std::string key = cfgDir.Write("keys/priv.key", "key");
    const std::string quoted = cfgDir.Write("quoted.bin", "q");
    const std::string toolFile = toolDir.Write("extract.exe", "x");
    const std::string absolute = toolDir.Write("abs.bin", "a");
    cfgDir.Write("commented.bin", "c");
    const std::string cfg = cfgDir.Write("config.ini", "[bootloader]\n"
                                                       "blpath = bl.bin\n"
                                                       "burnaddr = 0x8O0000\n"
                                                       "this line is no setting\n"
                                                       "; syspath = commented.bin\n"
                                                       "[security]\n"
                                                       "privkeyfile: keys\\priv.key\n"
                                                       "pubkeyfile = 'quoted.bin'\n"
                                                       "[package_info]\n"
                                                       "pkg_extract_exe = extract.exe\n"
                                                       "other = " + absolute + "\n"
                                                       "missing = nothere.bin\n"
                                                       "folder = keys\n");
    std::vector<std::string> named = SetupArgs::FilesNamedInConfig(cfg);
    std::sort(named.begin(), named.end());
    std::vector<std::string> expected{body, key, quoted, toolFile, absolute};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named, expected);
    EXPECT_TRUE(SetupArgs::FilesNamedInConfig(cfgDir.Path("none.ini")).empty());
}

} // namespace
