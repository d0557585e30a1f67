// The files a configuration text names, read with the ini reader's rules: a
// text whose load stops at a typo, or with lines the reader refuses, however
// many, still gives every existing file its values name, against the top
// configuration file's folder, the configuration's own folder and the tool
// folder; references and DEFAULT keys are expanded as the load expands them;
// comments, section lines and values that name no file give nothing. A text
// past a bound of the reading says its names are not all listed.
#include "SetupArgs/ConfigNamedFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SetupArgs/LoadPara.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/NestedReferences.h"
#include "TestSupport/ProductFile.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The files cfg names, the top configuration file in its own folder.
std::vector<std::string> Named(const std::string& cfg) {
    const SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(cfg, cfg);
    EXPECT_EQ(named.unlisted, "");
    return Sorted(named.files);
}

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
                                                       // A text the reader refuses is also read
                                                       // plainly, quotes dropped.
                                                       "pubkeyfile = 'quoted.bin'\n"
                                                       "[package_info]\n"
                                                       "pkg_extract_exe = extract.exe\n"
                                                       "other = " + absolute + "\n"
                                                       "missing = nothere.bin\n"
                                                       "folder = keys\n");
    EXPECT_EQ(Named(cfg), Sorted({body, key, quoted, toolFile, absolute}));
    EXPECT_TRUE(Named(cfgDir.Path("none.ini")).empty());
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
    EXPECT_EQ(Named(cfg), Sorted({blKey, key, percent, sys, flex}));
}

// However many lines the reader refuses, and wherever the name stands (on a
// refused line, on a line continuing a value), every name is given.
TEST(ConfigNamedFiles, LinesTheReaderRefusesTakeNoNameAway) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string bl = cfgDir.Write("bl.bin", "b");
    const std::string key = cfgDir.Write("priv.key", "k");
    const std::string legacy = cfgDir.Write("cl\xe9.key", "legacy name");
    const auto repeated = [](const std::string& line, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += line;
        return out;
    };
    const std::string tail = "[security]\nprivkeyfile = priv.key\nburnaddr = 0x8O0000\n";
    const struct {
        const char* row;
        std::string text;
        bool legacyName = false;
        bool unlisted = false;
    } cases[] = {
        {"no separator", "[bootloader]\nblpath = bl.bin\nno setting here\n" + tail},
        {"key given twice", "[bootloader]\nblpath = bl.bin\nblpath = other.bin\n" + tail},
        {"section given twice", "[security]\nprivkeyfile = priv.key\n[bootloader]\nblpath = bl.bin\n[security]\nx = 1\n"},
        {"key before any section", "stray = 1\n[bootloader]\nblpath = bl.bin\n" + tail},
        {"bytes that are not UTF-8", "[bootloader]\nblpath = bl.bin\nnote = \xff\xfe\n" + tail},
        {"empty key, CRLF, byte-order mark", "\xEF\xBB\xBF[bootloader]\r\nblpath = bl.bin\r\n= 3\r\n[security]\r\n"
                                             "privkeyfile = priv.key\r\n"},
        {"several, lone CR", "[bootloader]\rblpath = bl.bin\rbad one\rbad two\r[security]\rprivkeyfile = priv.key\r"},
        {"64 legacy comment lines", "[bootloader]\nblpath = bl.bin\n" + repeated("; caf\xe9\n", 64) + tail},
        {"200 legacy comment lines", repeated("# \xe9t\xe9\n", 200) + "[bootloader]\nblpath = bl.bin\n" + tail},
        {"100 lines without separator", "[bootloader]\nblpath = bl.bin\n" + repeated("garbage line\n", 100) + tail},
        {"the name on the refused line", "[bootloader]\nblpath = bl.bin\nblpath = priv.key\n"},
        {"the name before any section", "privkeyfile = priv.key\n[bootloader]\nblpath = bl.bin\n"},
        {"a name in legacy bytes", "[bootloader]\nblpath = bl.bin\n[security]\nprivkeyfile = priv.key\n"
                                   "privkeyfilebl = cl\xe9.key\n", true},
        {"names on lines continuing a value", "[bootloader]\nnote = bl.bin is\n    the boot loader\n  bl.bin\n"
                                              "  privkeyfile = priv.key\nno setting\n"},
        {"past a refused line, a value goes on", "[bootloader]\nblpath = bl.bin\nnote = x\nno setting\n"
                                                 "    priv.key\n"},
        // The reader takes none of it: what its references name is not known.
        {"references that expand too far", "[bootloader]\nblpath = bl.bin\n[security]\nprivkeyfile = priv.key\n" +
                                               TestSupport::NestedReferences("", std::string(64, 'x')),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string cfg = cfgDir.Write("config.ini", c.text);
        std::vector<std::string> expected{bl, key};
        if (c.legacyName) expected.push_back(legacy);
        const SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(cfg, cfg);
        EXPECT_EQ(Sorted(named.files), Sorted(expected));
        EXPECT_EQ(named.unlisted.empty(), !c.unlisted) << named.unlisted;
    }
}


// Values are looked up a folder at a time: a value whose folder is missing or
// a file names nothing, and every other value gives what a lookup of its
// whole path gives, through links, "..", and a folder only one place has.
TEST(ConfigNamedFiles, AValueNamesWhatALookupOfItsWholePathFinds) {
    TestSupport::TempDir cfgDir, toolDir, elsewhere;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string bl = cfgDir.Write("bl.bin", "b");
    const std::string inTool = toolDir.Write("tools/only.bin", "t");
    // Beside the link's target: reached through the link and "..", not where
    // the path reads without the link.
    elsewhere.Write("beside/x.bin", "e");
    elsewhere.Write("inner/keep.txt", "i");
    std::filesystem::create_directory_symlink(elsewhere.Path("inner"), cfgDir.Path("lnk"));
    const std::string inLink = cfgDir.Write("lnk/linked.bin", "l");
    // Entries a folder's listing tells apart only with a lookup, or not at all.
    std::filesystem::create_symlink("bl.bin", cfgDir.Path("tobl.bin"));
    std::filesystem::create_symlink("gone.bin", cfgDir.Path("dangling.bin"));
    std::filesystem::create_hard_link(bl, cfgDir.Path("hard.bin"));
    ASSERT_EQ(::mkfifo(cfgDir.Path("pipe.bin").c_str(), 0600), 0);
    const std::string digits = cfgDir.Write("digits/123", "n");
    // Found as written only where the file system folds case.
    struct stat st{};
    const std::vector<std::string> otherCase =
        ::stat(cfgDir.Path("BL.bin").c_str(), &st) == 0 ? std::vector{cfgDir.Path("BL.bin")} : std::vector<std::string>{};
    const struct {
        const char* row;
        std::string value;
        std::vector<std::string> found;
    } cases[] = {
        {"a plain name", "bl.bin", {bl}},
        {"a missing folder", "nothere/bl.bin", {}},
        {"a file taken for a folder", "bl.bin/bl.bin", {}},
        {"a missing folder undone by ..", "nothere/../bl.bin", {bl}},
        {"a folder only the tool folder has", "tools/only.bin", {inTool}},
        {"a linked folder", "lnk/linked.bin", {inLink}},
        {"an absolute path through a link and ..", cfgDir.Path("lnk/../beside/x.bin"),
         {cfgDir.Path("lnk/../beside/x.bin")}},
        {"an absolute path in a missing folder", cfgDir.Path("nothere/bl.bin"), {}},
        {"a folder itself", "lnk/..", {}},
        {"a link to a folder", "lnk", {}},
        {"a link to a file", "tobl.bin", {cfgDir.Path("tobl.bin")}},
        {"a link to nothing", "dangling.bin", {}},
        {"a hard link, under its own name", "hard.bin", {cfgDir.Path("hard.bin")}},
        {"a FIFO", "pipe.bin", {cfgDir.Path("pipe.bin")}},
        {"a name in other case", "BL.bin", otherCase},
        {"a folder whose names hold no letter", "digits/123", {digits}},
        // The system reads a path up to its NUL byte, so does the list.
        {"a NUL byte", std::string("bl.bin\0/more/x.bin", 18), {cfgDir.Path(std::string("bl.bin\0/more/x.bin", 18))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string cfg = cfgDir.Write("config.ini", "[bootloader]\nblpath = " + c.value +
                                                               "\nburnaddr = 0x8O0000\nno setting\n");
        EXPECT_EQ(Named(cfg), Sorted(c.found));
    }
    // A value alone in its folder is looked up whole; among many in one
    // folder, the folder is read once instead. Every value above in one
    // text, after hundreds of other names in each folder they lie in: the
    // same files, each once.
    std::string text = "[crowd]\n";
    int key = 0;
    for (const std::string& folder : {std::string(), std::string("tools/"), std::string("lnk/"), std::string("digits/"),
                                      std::string("nothere/"), std::string("bl.bin/"), cfgDir.Path("lnk/../beside/"),
                                      cfgDir.Path("nothere/")})
        for (int i = 0; i < 600; ++i)
            text += "k" + std::to_string(key++) + " = " + folder + "absent_" + std::to_string(i) + ".bin\n";
    text += "[bootloader]\n";
    std::vector<std::string> all;
    for (const auto& c : cases) {
        text += "k" + std::to_string(key++) + " = " + c.value + "\n";
        for (const std::string& file : c.found)
            if (std::find(all.begin(), all.end(), file) == all.end()) all.push_back(file);
    }
    text += "no setting\n";
    EXPECT_EQ(Named(cfgDir.Write("config.ini", text)), Sorted(all));
}

// Each load reads the folders anew: a file made after one load is named by
// the next.
TEST(ConfigNamedFiles, EachLoadSeesTheFoldersAsTheyAreThen) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string cfg = cfgDir.Write("config.ini", "[bootloader]\nblpath = bl.bin\nburnaddr = 0x8O0000\nno setting\n");
    EXPECT_TRUE(Named(cfg).empty());
    const std::string bl = cfgDir.Write("bl.bin", "b");
    EXPECT_EQ(Named(cfg), std::vector<std::string>{bl});
}

// A relative value is looked up in every folder the load may resolve it
// from: the top configuration file's (which a host may set apart from the
// file it loads), the loaded file's own and the tool folder; a file only one
// of them holds is named, a file none holds is not.
TEST(ConfigNamedFiles, EveryFolderTheLoadMayResolveFromIsLookedIn) {
    TestSupport::TempDir topDir, readDir, toolDir, elsewhere;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string top = topDir.Write("config.ini", "[config]\nlinenum = 1\n");
    const std::string inTop = topDir.Write("bl_priv.key", "k");
    const std::string inTopFolder = topDir.Write("keys/pub.key", "p");
    const std::string inRead = readDir.Write("system.bin", "s");
    const std::string inTool = toolDir.Write("unpack.exe", "x");
    elsewhere.Write("stray.bin", "e");
    const std::string cfg = readDir.Write("other.ini", "[security]\nprivkeyfile = bl_priv.key\n"
                                                       "pubkeyfile = keys/pub.key\n"
                                                       "[system]\nsyspath = system.bin\n"
                                                       "[package_info]\npkg_extract_exe = unpack.exe\n"
                                                       "note = stray.bin\n"
                                                       "[bootloader]\nburnaddr = 0x8O0000\n");
    const struct {
        const char* row;
        std::string top;
        std::vector<std::string> found;
    } cases[] = {
        {"the top configuration in another folder", top, {inTop, inTopFolder, inRead, inTool}},
        {"no top configuration set", "", {inRead, inTool}},
        {"the loaded file is the top one", cfg, {inRead, inTool}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(cfg, c.top);
        EXPECT_EQ(Sorted(named.files), Sorted(c.found));
        EXPECT_EQ(named.unlisted, "");
    }
}

// However many sections see a DEFAULT value through their own keys, each
// gives its name. A text whose names cannot all be looked at (one past the
// reader's size cap, whose references make more values than a load could
// ever read, or whose names need more lookups than its size allows) says so,
// naming the file, rather than list fewer.
TEST(ConfigNamedFiles, ATextPastABoundSaysItsNamesAreNotAllListed) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    const std::string key = cfgDir.Write("bl_priv.key", "k");
    std::string manySections = "[DEFAULT]\nprivkeyfile = %(kname)s.key\n";
    for (int i = 0; i < 17000; ++i) manySections += "[s" + std::to_string(i) + "]\nkname = k" + std::to_string(i) + "\n";
    manySections += "[security]\nkname = bl_priv\n[bootloader]\nburnaddr = 0x8O0000\nno setting\n";
    // Each section sees values of 68 KiB: 300 of them make 20 MiB, from
    // 6 KiB of text.
    std::string largeValues = TestSupport::NestedReferences("[DEFAULT]\n", std::string(64, 'x'), 4) +
                              "[security]\nprivkeyfile = bl_priv.key\n";
    for (int i = 0; i < 300; ++i) largeValues += "[s" + std::to_string(i) + "]\nv = %(v3)s\n";
    // Each name in a folder of its own costs a lookup in each folder it may
    // lie in: a few hundred are listed, thousands in a text this small are not.
    const auto ownFolders = [](int n) {
        std::string text = "[security]\nprivkeyfile = bl_priv.key\n[notes]\n";
        for (int i = 0; i < n; ++i) text += "n" + std::to_string(i) + " = d" + std::to_string(i) + "/x.bin\n";
        return text + "no setting\n";
    };
    const struct {
        const char* row;
        std::string text;
        bool unlisted;
    } cases[] = {
        {"17,000 sections that see a DEFAULT reference", manySections, false},
        {"references that make gigabytes", largeValues, true},
        {"500 names each in a folder of its own", ownFolders(500), false},
        {"6,000 names each in a folder of its own, in 130 KiB", ownFolders(6000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string cfg = cfgDir.Write("config.ini", c.text);
        const SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(cfg, cfg);
        EXPECT_EQ(named.unlisted.empty(), !c.unlisted) << named.unlisted;
        if (c.unlisted) EXPECT_TRUE(named.unlisted.starts_with(cfg + ": ")) << named.unlisted;
        else EXPECT_EQ(named.files, std::vector<std::string>{key});
    }
    // Past the cap by one byte, without writing it.
    const std::string huge = cfgDir.Write("huge.ini", "[security]\nprivkeyfile = bl_priv.key\n");
    std::filesystem::resize_file(huge, SharedDefs::kSmallFileCap + 1);
    EXPECT_TRUE(SetupArgs::FilesNamedInConfig(huge, huge).unlisted.starts_with(huge + " is larger than"));
}

// The load keeps the text it read and the reader refused, so that the
// listing after it does not parse that text again; a file written between
// the two is listed from what it holds then. Its name comes through a
// reference alone, which a plain reading of its lines does not resolve, in a
// text of the same size as the first.
TEST(ConfigNamedFiles, AFileChangedAfterItsFailedLoadIsListedAsItIsNow) {
    TestSupport::TempDir cfgDir, toolDir;
    TestSupport::ToolDirScope scope(toolDir.Path());
    cfgDir.Write("old.key", "k");
    const std::string now = cfgDir.Write("new.key", "k");
    const auto text = [](const char* name) {
        return std::string("[security]\nkname = ") + name + "\nprivkeyfile = %(kname)s.key\nno setting\n";
    };
    const std::string cfg = cfgDir.Write("config.ini", text("old"));
    SetupArgs::KeepRefusedReads keep;
    SharedDefs::ParaArgs args;
    args.cfgfile = cfg;
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    TestSupport::EnsureProductManagerFile();
    // The reader refuses the text: the load keeps it.
    ASSERT_EQ(SetupArgs::LoadParaToArgs(args), SharedDefs::FileCheckErr);
    cfgDir.Write("config.ini", text("new"));
    EXPECT_EQ(Named(cfg), std::vector<std::string>{now});
}

} // namespace
