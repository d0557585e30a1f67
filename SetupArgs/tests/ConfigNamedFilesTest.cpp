// The files a configuration text names, read with the ini reader's rules: a
// text whose load stops at a typo, or with a line the reader refuses, still
// gives every existing file its values name, against the configuration's
// folder and the tool folder; references and DEFAULT keys are expanded as the
// load expands them; comments, section lines and values that name no file
// give nothing.
#include "SetupArgs/ConfigNamedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ConfigNamedFiles, EveryExistingFileAValueNamesEvenInAnUnreadableText) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string body = cfgDir.Write("bl.bin", "body");
    const std::string key = cfgDir.Write("keys/priv.key", "key");
    cfgDir.Write("quoted.bin", "q");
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
                                                       // The load takes the quotes as part of the name.
                                                       "pubkeyfile = 'quoted.bin'\n"
                                                       "[package_info]\n"
                                                       "pkg_extract_exe = extract.exe\n"
                                                       "other = " + absolute + "\n"
                                                       "missing = nothere.bin\n"
                                                       "folder = keys\n");
    EXPECT_EQ(Sorted(SetupArgs::FilesNamedInConfig(cfg)), Sorted({body, key, toolFile, absolute}));
    EXPECT_TRUE(SetupArgs::FilesNamedInConfig(cfgDir.Path("none.ini")).empty());
}

// "%(name)s" of the same section or of DEFAULT, "%%", and DEFAULT keys seen
// in a section: the names the load would read, not the text as written.
TEST(ConfigNamedFiles, ReferencesAndDefaultsAreExpandedAsTheLoadExpandsThem) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string blKey = cfgDir.Write("kname.key", "bl key");
    const std::string key = cfgDir.Write("keys/priv.key", "key");
    const std::string percent = cfgDir.Write("100%.bin", "p");
    const std::string sys = cfgDir.Write("sys.bin", "s");
    const std::string flex = toolDir.Write("flex/f0.bin", "f");
    cfgDir.Write("%(kname)s.key", "the text as written");
    const std::string cfg = cfgDir.Write("config.ini", "[DEFAULT]\n"
                                                       "keydir = keys\n"
                                                       "syspath = sys.bin\n"
                                                       "[security]\n"
                                                       "kname = kname\n"
                                                       "privkeyfilebl = %(kname)s.key\n"
                                                       "privkeyfile = %(keydir)s/priv.key\n"
                                                       "pubkeyfile = %(nokey)s.key\n"
                                                       "[bootloader]\n"
                                                       "blpath = 100%%.bin\n"
                                                       "burnaddr = 0x8O0000\n"
                                                       "[flexfile0]\n"
                                                       "dir = flex\n"
                                                       "filepath = %(dir)s\\f0.bin\n");
    EXPECT_EQ(Sorted(SetupArgs::FilesNamedInConfig(cfg)), Sorted({blKey, key, percent, sys, flex}));
}

// Each line the reader would refuse is passed over; the names on the other
// lines, before and after it, are given.
TEST(ConfigNamedFiles, ALineTheReaderRefusesIsPassedOver) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string bl = cfgDir.Write("bl.bin", "b");
    const std::string key = cfgDir.Write("priv.key", "k");
    const struct {
        const char* row;
        std::string text;
    } cases[] = {
        {"no separator", "[bootloader]\nblpath = bl.bin\nno setting here\n[security]\nprivkeyfile = priv.key\n"},
        {"key given twice", "[bootloader]\nblpath = bl.bin\nblpath = other.bin\n[security]\nprivkeyfile = priv.key\n"},
        {"section given twice", "[security]\nprivkeyfile = priv.key\n[bootloader]\nblpath = bl.bin\n[security]\n"
                                "x = 1\n"},
        {"key before any section", "stray = 1\n[bootloader]\nblpath = bl.bin\n[security]\nprivkeyfile = priv.key\n"},
        {"bytes that are not UTF-8", "[bootloader]\nblpath = bl.bin\nnote = \xff\xfe\n[security]\n"
                                     "privkeyfile = priv.key\n"},
        {"empty key, CRLF, byte-order mark", "\xEF\xBB\xBF[bootloader]\r\nblpath = bl.bin\r\n= 3\r\n[security]\r\n"
                                             "privkeyfile = priv.key\r\n"},
        {"several, lone CR", "[bootloader]\rblpath = bl.bin\rbad one\rbad two\r[security]\rprivkeyfile = priv.key\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string cfg = cfgDir.Write("config.ini", c.text);
        EXPECT_EQ(Sorted(SetupArgs::FilesNamedInConfig(cfg)), Sorted({bl, key}));
    }
}

// What no configuration holds by mistake gives nothing: more refused lines
// than the reader passes over, or references that expand past its bound.
TEST(ConfigNamedFiles, ATextBeyondTheReadersBoundsGivesNothing) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    cfgDir.Write("bl.bin", "b");
    std::string garbage = "[bootloader]\nblpath = bl.bin\n";
    for (int i = 0; i < 100; ++i) garbage += "garbage line\n";
    std::string wide = "[bootloader]\nblpath = bl.bin\nv0 = " + std::string(64, 'x') + "\n";
    for (int i = 1; i < 10; ++i) {
        wide += "v" + std::to_string(i) + " = ";
        for (int j = 0; j < 8; ++j) wide += "%(v" + std::to_string(i - 1) + ")s";
        wide += "\n";
    }
    for (const std::string* text : {&garbage, &wide}) {
        const std::string cfg = cfgDir.Write("config.ini", *text);
        EXPECT_TRUE(SetupArgs::FilesNamedInConfig(cfg).empty());
    }
}

} // namespace
