// A host program that logs through the tool's own logging configuration
// (loghost, through do_main): a file output named after a file the
// configuration names (the agent, an image body, the configuration itself,
// a key a failed load resolves in the folder of the file the host set), in
// any mode, writes nothing there, even before the host's first
// configuration load; the board gets the data as the file held it, and the
// host's other output gets the lines. A file a log output has written into
// (the data file of a memory write, which the host names only with its call;
// the body of a configuration loaded later) is refused before the board. A
// tool folder the host sets leaves the libraries' folder's files the tool's.
// A load that could not list its names holds every log output until a load
// of that same file gets through, the file saved anew under its name
// included, and no load of another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LogHostProgram.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

class HostLogOutputs : public BurnCore::Testing::LogHostProgram {};

// A logging.conf whose output "bad" names name (mode mode) beside a good
// output, good.log, opened at its first record.
std::string BadAndGoodOutputs(const std::string& name, const std::string& mode) {
    return "[root]\nlevel = DEBUG\nhandlers = bad, good\n[handler_bad]\nkind = file\nfilename = " + name +
           "\nmode = " + mode + "\n[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n";
}

bool Holds(const std::vector<std::uint8_t>& region, std::size_t at, const std::string& bytes) {
    return region.size() >= at + bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), region.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

TEST_F(HostLogOutputs, NoOutputOfAHostWritesAFileTheRunReads) {
    std::string data(4096, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 5);
    const struct {
        const char* kind;
        const char* name; // the log output's file, in the tool folder
        const char* mode;
        const char* cmd;  // run after setcfgfile and loadpara
    } cases[] = {
        {"agent", "agentboot.bin", "a", "burnag"},
        {"body", "system.bin", "w", "burnone:system"},
        {"body", "system.bin", "a", "burnone:system"},
        {"configuration", "config.ini", "w", "burnone:system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", mode " + c.mode + ", " + c.cmd);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("data.bin", data);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", BadAndGoodOutputs(c.name, c.mode));
        const std::string before = tool.Read(c.name);
        const auto r = Host(std::string("config.ini ") + c.cmd);
        EXPECT_EQ(r.status, 0) << r.output << tool.Read("good.log").substr(0, 8000);
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("loadpara"), std::string::npos) << "the other output goes on";
        board.Stop();
        const std::string kind = c.kind;
        if (kind == "agent") {
            EXPECT_EQ(board.Region("rom.body").size(), before.size()) << "the agent as it was";
        } else {
            EXPECT_TRUE(SystemBurned(board));
        }
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

// A host that loads through do_init or do_LoadParaToArg before its first
// "loadpara", the configuration "loadpara" loads or one of its own: those
// loads pass the same step, so a log output named after the body or the
// configuration they load, in a mode that empties or grows it, writes nothing
// there, and the burn gets the body as it was.
TEST_F(HostLogOutputs, ALoadBeforeLoadparaKeepsTheOutputsOffTheRunsFiles) {
    // The host's own configuration: the board line's, with a body of its own.
    ConfigureBoardLine("/dev/null");
    std::string hostCfg = tool.Read("config.ini");
    hostCfg.replace(hostCfg.find("system.bin"), 10, "host.bin");
    std::string hostBody(64 * 1024, '\0');
    for (std::size_t i = 0; i < hostBody.size(); ++i) hostBody[i] = static_cast<char>(i * 31 + 3);
    const struct {
        const char* before; // the --before of the host: entry[=its configuration]
        const char* name;   // the log output's file, in the tool folder
        const char* mode;
    } cases[] = {
        {"init", "system.bin", "w"},
        {"init", "config.ini", "a"},
        {"loadtoarg", "system.bin", "w"},
        {"loadtoarg", "config.ini", "a"},
        {"init=host.ini", "host.bin", "w"},
        {"loadtoarg=host.ini", "host.bin", "w"},
        {"loadtoarg=host.ini", "host.ini", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + ", " + c.name + ", mode " + c.mode);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("host.ini", hostCfg);
        tool.Write("host.bin", hostBody);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", BadAndGoodOutputs(c.name, c.mode));
        const std::string before = tool.Read(c.name);
        const auto r = Host(std::string("--before ") + c.before + " config.ini burnone:system");
        EXPECT_EQ(r.status, 0) << r.output << tool.Read("good.log").substr(0, 8000);
        const std::string entry = std::string(c.before).substr(0, std::string(c.before).find('='));
        EXPECT_NE(r.output.find(entry + " ret=0x00000000"), std::string::npos) << r.output;
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("loadpara"), std::string::npos) << "the other output goes on";
        board.Stop();
        EXPECT_TRUE(SystemBurned(board));
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

// do_init with no configuration set, and do_LoadParaToArg on a record that
// names none, load the tool folder's config.ini: when that load stops at a
// typo, a log output named after the private key it names writes nothing
// there, in any mode.
TEST_F(HostLogOutputs, ALoadOfTheDefaultConfigurationKeepsTheOutputsOffItsFiles) {
    ASSERT_EQ(Run("genkey bl_priv.key bl_pub.key").status, 0);
    tool.Write("config.ini", "[config]\nlinenum = 1\n"
                             "[security]\nprivkeyfile = bl_priv.key\npubkeyfile = bl_pub.key\n"
                             "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x8O0000\n");
    const std::string key = tool.Read("bl_priv.key");
    const struct {
        const char* before;
        const char* mode;
    } cases[] = {{"init=", "w"}, {"init=", "a"}, {"loadtoarg=", "w"}, {"loadtoarg=", "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + ", mode " + c.mode);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", BadAndGoodOutputs("bl_priv.key", c.mode));
        const auto r = Host(std::string("--before ") + c.before + " config.ini");
        const std::string entry = std::string(c.before).substr(0, std::string(c.before).find('='));
        EXPECT_NE(r.output.find(entry + " ret="), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(entry + " ret=0x00000000"), std::string::npos) << "the load failed: " << r.output;
        EXPECT_LT(r.output.find(entry + " ret="), r.output.find("setcfgfile")) << "no file set before it";
        EXPECT_EQ(tool.Read("bl_priv.key"), key) << "the key changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("0x8O0000"), std::string::npos) << "the other output goes on";
    }
}

// A host sets one configuration file, then loads another from a folder of
// its own (do_LoadParaToArg), which stops at a typo: the load resolves the
// key it names in the set file's folder, and a log output that empties a
// file, named after that key, writes nothing there; so too where the name
// comes from a DEFAULT reference that 17,000 sections see.
TEST_F(HostLogOutputs, AFailedLoadFromAnotherFolderKeepsTheOutputsOffTheKeyItResolves) {
    TestSupport::TempDir top, other;
    std::string keyBytes(1200, '\0');
    for (std::size_t i = 0; i < keyBytes.size(); ++i) keyBytes[i] = static_cast<char>(i * 7 + 1);
    top.Write("bl_priv.key", keyBytes);
    const std::string topCfg = top.Write("config.ini", "[config]\nlinenum = 1\n");
    const std::string typo = "[bootloader]\nburnaddr = 0x8O0000\n";
    std::string manySections = "[DEFAULT]\nprivkeyfile = %(kname)s.key\n";
    for (int i = 0; i < 17000; ++i) manySections += "[s" + std::to_string(i) + "]\nkname = k" + std::to_string(i) + "\n";
    const struct {
        const char* row;
        std::string text;
    } cases[] = {
        {"a key named in the loaded file", "[security]\nprivkeyfile = bl_priv.key\n" + typo},
        {"a DEFAULT reference 17,000 sections see", manySections + "[security]\nkname = bl_priv\n" + typo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string cfg = other.Write("other.ini", c.text);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", BadAndGoodOutputs(top.Path("bl_priv.key"), "w"));
        const auto r = Host("--top '" + topCfg + "' --before 'loadtoarg=" + cfg + "' '" + topCfg + "'");
        EXPECT_NE(r.output.find("loadtoarg ret="), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("loadtoarg ret=0x00000000"), std::string::npos) << "the load failed: " << r.output;
        EXPECT_EQ(top.Read("bl_priv.key"), keyBytes) << "the key changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("0x8O0000"), std::string::npos) << "the other output goes on";
    }
}

// The data file of a memory write is named only by the call, after the
// host's log outputs have started writing: one named after it is refused at
// the input check, nothing reaches the board, and a good data file is
// written as it is.
TEST_F(HostLogOutputs, AMemoryWriteOfALogFileIsRefusedBeforeTheBoard) {
    std::string data(4096, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 5);
    for (const char* mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("data.bin", data);
        tool.Write("good.bin", data);
        tool.Write("logging.conf", std::string("[root]\nlevel = DEBUG\nhandlers = bad, console\n"
                                               "[handler_console]\nkind = console\n"
                                               "[handler_bad]\nkind = file\nfilename = data.bin\nmode = ") +
                                       mode + "\n");
        const auto r = Host("config.ini memwrite:fe000:data.bin memwrite:ff000:good.bin");
        EXPECT_NE(r.output.find("memwrite ret=0x00000002"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("input check: memory write data: data.bin is a log file of this run"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("memwrite ret=0x00000000"), std::string::npos) << r.output;
        board.Stop();
        const auto mem = board.Region("mem");
        EXPECT_TRUE(Holds(mem, 0xff000, data)) << "the good file as it was";
        EXPECT_TRUE(Holds(mem, 0xfe000, std::string(0x1000, '\0'))) << "nothing of the refused one";
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

// A host that loads one configuration and then another whose image body a
// log output has been growing since the first load: the body is refused,
// naming it, wherever it is read (the reload's image build or the burn), and
// the board never gets the grown file.
TEST_F(HostLogOutputs, ALaterConfigurationsBodyThatTookLogLinesIsNeverBurned) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    std::string alt(65536, '\0');
    for (std::size_t i = 0; i < alt.size(); ++i) alt[i] = static_cast<char>(i * 11 + 3);
    tool.Write("alt_sys.bin", alt);
    std::string altIni = tool.Read("config.ini");
    const std::string body = "syspath = system.bin";
    ASSERT_NE(altIni.find(body), std::string::npos);
    altIni.replace(altIni.find(body), body.size(), "syspath = alt_sys.bin");
    tool.Write("alt.ini", altIni);
    tool.Write("logging.conf", BadAndGoodOutputs("alt_sys.bin", "a"));
    const auto r = Host("config.ini reload:alt.ini burnone:system");
    const std::string grown = tool.Read("alt_sys.bin"), good = tool.Read("good.log");
    ASSERT_GT(grown.size(), alt.size()) << "the first configuration's lines went there";
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(good.find("alt_sys.bin is a log file of this run (logging.conf names it): it may hold log lines and "
                        "is not used"),
              std::string::npos)
        << r.output << good.substr(0, 8000);
    board.Stop();
    const auto flash = board.Region("ap_flash");
    EXPECT_FALSE(Holds(flash, 0x40000, grown.substr(0, 4096))) << "the grown file reached the board";
    const std::string line = "do_main";
    EXPECT_EQ(std::search(flash.begin(), flash.end(), line.begin(), line.end(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }),
              flash.end())
        << "log text on the board";
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// A host that sets a tool folder of its own keeps the libraries' folder's
// files all the same: log outputs named after the reaper beside the
// libraries and after the logging configuration read there write nothing
// into them, and the run goes on.
TEST_F(HostLogOutputs, AToolFolderSetByTheHostKeepsTheLibrariesFilesOffLimits) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    TestSupport::TempDir other;
    // The files a host keeps in its folder: the product file and the agent.
    for (const char* kept : {"PRMgrCfg.json", "agentboot.bin"}) other.Write(kept, tool.Read(kept));
    const std::string logging = "[root]\nlevel = DEBUG\nhandlers = reaper, conf, good\n"
                                "[handler_reaper]\nkind = file\nfilename = childreaper\nmode = w\ndelay = 1\n"
                                "[handler_conf]\nkind = file\nfilename = logging.conf\nmode = a\ndelay = 1\n"
                                "[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n";
    tool.Write("logging.conf", logging);
    const std::string reaper = tool.Read("childreaper");
    const auto r = Host("--tooldir '" + other.Path() + "' '" + File("config.ini") + "' burnone:system");
    EXPECT_EQ(r.status, 0) << r.output << tool.Read("good.log").substr(0, 8000);
    EXPECT_TRUE(tool.Read("childreaper") == reaper) << "the reaper changed";
    EXPECT_EQ(tool.Read("logging.conf"), logging);
    // Opened at their first line, after the host set its folder.
    const std::string reaperSaid = "cannot open log file " + File("childreaper") + ": it is a program or library";
    EXPECT_NE(r.output.find(reaperSaid), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cannot open log file " + File("logging.conf") + ": it is the logging configuration"),
              std::string::npos)
        << r.output;
    EXPECT_NE(tool.Read("good.log").find("loadpara"), std::string::npos) << "the other output goes on";
    board.Stop();
    EXPECT_TRUE(SystemBurned(board));
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// A load whose names cannot all be listed (its text past the reader's size
// cap, or its names in more folders than are looked in) may name any file:
// every log output is refused until a load of that same file gets through. A
// good load of another configuration gives nothing back: a log output named
// after the key the failed configuration names stays held, the key keeps its
// bytes, and the lines of the loads before the failed one stay in the log.
TEST_F(HostLogOutputs, AGoodLoadOfAnotherConfigurationGivesBackNothingALoadThatFailedClosedHeld) {
    const std::string huge = tool.Write("huge.ini", "[config]\nlinenum = 1\n");
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    // Thousands of names each in a folder of its own, more than are looked
    // up for a text of its size, and the key, in a configuration the reader
    // refuses.
    std::string folders = "[security]\nprivkeyfile = bl_priv.key\n[notes]\n";
    for (int i = 0; i < 6000; ++i) folders += "n" + std::to_string(i) + " = d" + std::to_string(i) + "/x.bin\n";
    tool.Write("folders.ini", folders + "no setting\n");
    const std::string key = tool.Write("bl_priv.key", std::string(1200, 'k'));
    const struct {
        const char* name;
        const char* output; // the log output, mode w
        const char* loads;
        int goodLoads; // "Load para sync success" lines in the log
        const char* failed;
    } rows[] = {
        {"past the size cap, the failed load first", "run.log", "huge.ini reload:config.ini", 0, "huge.ini"},
        {"past the size cap, a good load before it", "run.log", "config.ini reload:huge.ini reload:config.ini", 1,
         "huge.ini"},
        {"past the lookups, a log output named after its key", "bl_priv.key", "folders.ini reload:config.ini", 0,
         "folders.ini"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("logging.conf", std::string("[root]\nlevel = DEBUG\nhandlers = file\n[handler_file]\nkind = file\n"
                                               "filename = ") + row.output + "\nmode = w\n");
        if (std::string(row.output) == "run.log") fs::remove(File("run.log"));
        const auto r = Host(row.loads);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(tool.Read("bl_priv.key"), std::string(1200, 'k'));
        EXPECT_EQ(r.output.find("written again"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("held back until a load of " + tool.Path(row.failed) + " gets through"),
                  std::string::npos)
            << r.output;
        if (std::string(row.output) != "run.log") continue;
        const std::string log = tool.Read("run.log");
        std::size_t good = 0;
        for (auto at = log.find("Load para sync success"); at != std::string::npos;
             at = log.find("Load para sync success", at + 1))
            ++good;
        EXPECT_EQ(good, static_cast<std::size_t>(row.goodLoads)) << log;
        EXPECT_EQ(log.find("huge.ini"), std::string::npos) << "no line of the failed load";
    }
}

// The same configuration file saved anew under its name, however an editor
// saves it (written in place, or a new file renamed over it), is the file a
// load must get through to give the held log outputs back: the output says
// it is written again and holds the good load's lines. A good load of
// another configuration before it gives nothing back.
TEST_F(HostLogOutputs, TheSameConfigurationSavedAnewGivesBackWhatItsFailedLoadHeld) {
    const std::string good = tool.Read("config.ini");
    const struct {
        const char* name;
        const char* save; // loghost's step that saves good.ini as huge.ini
    } rows[] = {
        {"written in place", "copy"},
        {"a new file renamed over it", "move"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("logging.conf", "[root]\nlevel = DEBUG\nhandlers = file\n[handler_file]\nkind = file\n"
                                   "filename = run.log\nmode = w\n");
        fs::remove(File("run.log"));
        const std::string huge = tool.Write("huge.ini", "[config]\nlinenum = 1\n");
        fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
        tool.Write("good.ini", good);
        const auto r =
            Host("huge.ini reload:config.ini " + std::string(row.save) + ":good.ini:huge.ini reload:huge.ini");
        EXPECT_NE(r.output.find("held back until a load of " + huge + " gets through"), std::string::npos)
            << r.output;
        const std::size_t again = r.output.find("written again: a load got through");
        EXPECT_NE(again, std::string::npos) << r.output;
        // After the third setcfgfile (huge.ini, config.ini, huge.ini again).
        std::size_t sets = 0;
        for (auto at = r.output.find("setcfgfile ret"); at < again; at = r.output.find("setcfgfile ret", at + 1))
            ++sets;
        EXPECT_EQ(sets, 3u) << "given back by the load of huge.ini, not of config.ini\n" << r.output;
        EXPECT_TRUE(r.output.ends_with("loadpara ret=0x00000000\n")) << r.output;
        EXPECT_NE(tool.Read("run.log").find("Load para sync success"), std::string::npos) << tool.Read("run.log");
    }
}

} // namespace
