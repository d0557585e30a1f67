// A file output of the logging configuration that names a file of the tool
// (the configuration in use, the product file, logging.conf, the eFuse XML,
// the program, a library, the configuration digest) or an input of the command (the image body and the
// key files genimghd reads, a configuration named with --cfgfile, the
// script the external reset command runs), in any
// mode, opened at once or at the first record: the file keeps every byte, the
// refusal is said once with its path, and the run ends as it would without
// that output, writing its other outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "TestSupport/FolderSnapshot.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The first line of text that holds what, or "".
std::string LineWith(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    if (at == std::string::npos) return "";
    const auto begin = text.rfind('\n', at);
    const auto from = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(from, text.find('\n', at) - from);
}

// The root logger's outputs: the named file in the given mode and opening,
// and a good file beside it that must get the run's lines.
std::string LoggingTo(const std::string& name, const char* mode, bool delay) {
    return "[root]\nlevel = DEBUG\nhandlers = bad, good\n"
           "[handler_bad]\nkind = file\nfilename = " +
           name + "\nmode = " + mode + "\ndelay = " + (delay ? "1" : "0") +
           "\n[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n";
}

TEST_F(CmdLineProgram, ALogOutputNeverWritesAFileOfTheToolOrAnInput) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    tool.Write("efuse_config.xml", "<efuse-config/>");
    tool.Write("other.ini", tool.Read("config.ini"));
    // Programs of the tool by other names, in a folder of no program.
    fs::create_directory(File("logs"));
    fs::create_hard_link(File("childreaper"), File("logs/reaper.log"));
    fs::create_hard_link(File("BurnCore"), File("logs/burncore.log"));
    // The external reset command's script: lines appended to it would run
    // as shell at the next reset.
    tool.Write("reset.sh", "echo reset\n");
    tool.Write("config.ini", tool.Read("config.ini") + "[control]\nexternreset = /bin/sh " + File("reset.sh") + "\n");
    const struct {
        const char* name;   // the log output's file name, in the tool folder
        const char* mode;
        bool delay;
        const char* args;   // the command run
        const char* is;     // the refusal's words about the file
    } cases[] = {
        {"config.ini", "w", false, "genimghd system", "is the configuration"},
        {"config.ini", "a", true, "genimghd system", "is the configuration in use"},
        {"other.ini", "a", false, "--cfgfile other.ini genimghd system", "is the configuration in use"},
        {"other.ini", "w+", true, "--cfgfile other.ini genimghd system", "is the configuration in use"},
        {"PRMgrCfg.json", "w+", true, "genimghd system", "is the product file"},
        {"logging.conf", "a", false, "genimghd system", "is the logging configuration"},
        {"efuse_config.xml", "a", true, "genimghd system", "is the eFuse XML"},
        {"libOtpBuilder.so", "a", false, "genimghd system", "is a program or library of the tool"},
        {"libBurnCore.so", "w", true, "genimghd system", "is a program or library of the tool"},
        {"BurnCore", "a", true, "genimghd system", "is a program or library of the tool"},
        {"logs/reaper.log", "w", false, "genimghd system", "is a program or library of the tool"},
        {"logs/burncore.log", "w", true, "genimghd system", "is a program or library of the tool"},
        {"system.bin", "a", false, "genimghd system", "is the input"},
        {"system.bin", "a", true, "genimghd system", "is the input"},
        {"system.bin", "w", false, "genimghd system", "is the input"},
        {"system.bin", "w+", true, "genimghd system", "is the input"},
        {"priv.key", "a", true, "genimghd system", "is the input"},
        {"pub.key", "w", false, "genimghd system", "is the input"},
        {"reset.sh", "a", false, "genimghd system", "a file the external reset command runs"},
        {"reset.sh", "w", true, "genimghd system", "a file the external reset command runs"},
        // The tool's record of the configuration's digest, which every load writes.
        {"cfg.digest", "a", false, "genimghd system", "is the configuration digest"},
        {"cfg.digest", "w", true, "genimghd system", "is the configuration digest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", mode " + c.mode + (c.delay ? ", delayed" : "") + ", " + c.args);
        ASSERT_TRUE(fs::exists(File(c.name)));
        fs::remove(File("system_head.bin"));
        fs::remove(File("good.log"));
        const std::string logging = LoggingTo(c.name, c.mode, c.delay);
        tool.Write("logging.conf", logging);
        const std::string before = tool.Read(c.name);
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        // Refused as it opens, or closed before its first line when the run
        // learns its files after the output opened: one line either way.
        EXPECT_EQ(Occurrences(r.output, "Logging error"), 1u) << r.output;
        const std::string said = LineWith(r.output, "--- Logging error --- ");
        EXPECT_TRUE(said.find("log file " + File(c.name) + ": it ") != std::string::npos ||
                    said.find("log file " + File(c.name) + " closed: it ") != std::string::npos)
            << said;
        EXPECT_NE(said.find(c.is), std::string::npos) << said;
        EXPECT_NE(tool.Read("good.log").find("GenHeadBin"), std::string::npos) << "the other output goes on";
        EXPECT_TRUE(fs::exists(File("system_head.bin"))) << r.output;
    }
}

// Without such an output the same logging configuration logs to both files:
// the refusals above are the outputs', not the run's.
TEST_F(CmdLineProgram, ALogOutputBesideTheInputsWritesAsBefore) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    for (const char* mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        fs::remove(File("run.log"));
        tool.Write("logging.conf", LoggingTo("run.log", mode, false));
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("Logging error"), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("run.log").find("GenHeadBin"), std::string::npos);
        EXPECT_EQ(tool.Read("run.log"), tool.Read("good.log"));
    }
}

// A log output whose file is not where it was configured moves onto the
// tool folder's log of its base name, and says so in one line. A file of
// that name that is no log (a configuration, a key the configuration does
// not name) is left alone: the output keeps its configured name and is
// checked there (it cannot open, or it is the configured key), and every
// file keeps its bytes.
TEST_F(CmdLineProgram, ALogOutputMovesOnlyOntoTheToolFoldersLogOfItsName) {
    fs::create_directory(File("elsewhere"));
    ASSERT_EQ(Run("genkey elsewhere/bl_priv.key elsewhere/bl_pub.key").status, 0);
    tool.Write("config.ini", "[config]\nlinenum = 1\n[security]\nprivkeyfile = " + File("elsewhere/bl_priv.key") +
                                 "\npubkeyfile = " + File("elsewhere/bl_pub.key") +
                                 "\n[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                                 "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n");
    tool.Write("pkg.ini", "[package]\npkgflag = 1\n" + std::string(220, ';') + "\n");
    tool.Write("bl_priv.key", tool.Read("elsewhere/bl_priv.key") + "# a key this configuration does not name\n");
    tool.Write("run.log", "the last run's lines\n");
    const struct {
        std::string name; // the log output's file as configured
        const char* mode;
        const char* said; // the logging error, or nullptr when the output moves onto run.log
    } cases[] = {
        {"/nonexistent/dir/pkg.ini", "a", "cannot open log file /nonexistent/dir/pkg.ini: No such file or directory"},
        {File("elsewhere/bl_priv.key"), "w", "is the input"},
        {"/nonexistent/dir/run.log", "w", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ", mode " + c.mode);
        fs::remove(File("system_head.bin"));
        fs::remove(File("good.log"));
        tool.Write("logging.conf", LoggingTo(c.name, c.mode, true));
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 0) << r.output;
        std::set<std::string> outputs = RunRecords();
        outputs.insert({"good.log", "system_head.bin"});
        if (!c.said) outputs.insert("run.log");
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), outputs),
                  std::vector<std::string>{});
        const std::string moved = "log file " + c.name + " moved to " + fs::canonical(File("run.log")).string() +
                                  ", the log of that name in the tool folder";
        if (c.said) {
            EXPECT_EQ(r.output.find(" moved to "), std::string::npos) << r.output;
            EXPECT_EQ(Occurrences(r.output, "Logging error"), 1u) << r.output;
            EXPECT_NE(LineWith(r.output, "--- Logging error --- ").find(c.said), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(Occurrences(r.output, " moved to "), 1u) << r.output;
            EXPECT_EQ(LineWith(r.output, " moved to "), moved) << r.output;
            EXPECT_EQ(r.output.find("Logging error"), std::string::npos) << r.output;
            EXPECT_EQ(tool.Read("run.log"), tool.Read("good.log"));
        }
        EXPECT_NE(tool.Read("good.log").find("GenHeadBin"), std::string::npos) << "the other output goes on";
    }
}

} // namespace

// The paths where the run does not know its files yet: a load that fails at
// a typo (a key path built from a reference among the files its text names)
// or on a text the reader refuses, in one place or in many, a configuration that cannot be set
// at all (the run ends before any load), lines past what the hold keeps, and
// files the command writes itself. A log output named after a body, a head
// or the image-info file never writes there, in any mode; every file of the
// tool and every input stays byte for byte as it was.
TEST_F(CmdLineProgram, NoLineLandsInAFileBeforeTheOutputWasChecked) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    tool.Write("bootloader.bin", std::string(16384, 'B'));
    const std::string good = tool.Read("config.ini");
    // A typo in a value the load reads before the bodies.
    const std::string typo = "[config]\nlinenum = 1\n"
                             "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n"
                             "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x8O0000\n"
                             "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                             "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n";
    // The same typo, and a key path the reader builds from a reference.
    const std::string interpolated = "[config]\nlinenum = 1\n"
                                     "[security]\nkname = priv\nprivkeyfile = %(kname)s.key\npubkeyfile = pub.key\n"
                                     "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x8O0000\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n";
    // A text the ini reader refuses (a line that is no key, no section).
    const std::string unparsable = "[config]\nlinenum = 1\nthis line is no setting\n"
                                   "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n";
    // The typo in a text the reader refuses in many places: comments saved
    // in a legacy 8-bit encoding, lines without a separator.
    const auto repeated = [](const std::string& line, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += line;
        return out;
    };
    const std::string legacy64 = repeated("; r\xe9glage\n", 64) + typo;
    const std::string legacy200 = typo + repeated("# \xe9t\xe9 2019\n", 200);
    const std::string noSeparator = typo + repeated("this line is no setting\n", 100);
    // The load's parameter dump (debug lines, kept with -v 1) logs this value
    // whole: past the 4 MB the hold keeps, lines are dropped, not written.
    const std::string huge = good + "[control]\nexternreset = " + std::string(5 << 20, 'x') + "\n";
    const struct {
        const char* row;
        const char* name;  // the log output's file name, in the tool folder
        const char* mode;
        const std::string& config;
        const char* args;
        bool succeeds;
        const char* said;  // on standard error, or "" when nothing is
    } cases[] = {
        {"failed load, mode w", "bootloader.bin", "w", typo, "genimghd bootloader", false, "is the input"},
        {"failed load, mode a", "bootloader.bin", "a", typo, "genimghd bootloader", false, "is the input"},
        {"failed load, the body after the typo", "system.bin", "w", typo, "genimghd system", false,
         "is the input"},
        {"failed load, an interpolated key path, mode w", "priv.key", "w", interpolated, "genimghd system", false,
         "is the input"},
        {"failed load, an interpolated key path, mode a", "priv.key", "a", interpolated, "genimghd system", false,
         "is the input"},
        {"unparsable config, mode a", "system.bin", "a", unparsable, "genimghd system", false, "is the input"},
        {"64 legacy-encoded comment lines, mode w", "priv.key", "w", legacy64, "genimghd system", false,
         "is the input"},
        {"200 legacy-encoded comment lines, mode a", "priv.key", "a", legacy200, "genimghd system", false,
         "is the input"},
        {"100 lines without a separator, mode w", "priv.key", "w", noSeparator, "genimghd system", false,
         "is the input"},
        {"unparsable config, mode w", "system.bin", "w+", unparsable, "genimghd system", false, "is the input"},
        {"no configuration at all", "system.bin", "w", good, "--cfgfile missing.ini genimghd system", false, ""},
        {"past the hold's cap", "system.bin", "w", huge, "-v 1 genimghd system", true, "is the input"},
        {"the header genimghd writes", "system_head.bin", "a", good, "genimghd system", true, "is a file the command writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + ": " + c.name + ", mode " + c.mode + ", " + c.args);
        fs::remove(File("system_head.bin"));
        fs::remove(File("good.log"));
        tool.Write("config.ini", c.config);
        tool.Write("logging.conf", LoggingTo(c.name, c.mode, false));
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status == 0, c.succeeds) << r.output;
        std::set<std::string> outputs = RunRecords();
        outputs.insert("good.log");
        if (c.succeeds) outputs.insert("system_head.bin");
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), outputs),
                  std::vector<std::string>{})
            << r.output.substr(0, 4000);
        if (c.succeeds) {
            const std::string head = tool.Read("system_head.bin");
            EXPECT_EQ(head.find("GenHeadBin"), std::string::npos) << "the header holds no log line";
        }
        if (std::string(c.row) == "past the hold's cap") {
            EXPECT_EQ(Occurrences(r.output, "log records dropped"), 1u) << r.output.substr(0, 4000);
            EXPECT_NE(tool.Read("good.log").find("log records dropped"), std::string::npos);
        }
        if (*c.said) {
            EXPECT_NE(LineWith(r.output, "--- Logging error --- ").find(c.said), std::string::npos)
                << r.output.substr(0, 4000);
        } else {
            // Nothing opened a file: the lines went to the console only
            // (this logging configuration has none), nothing is said.
            EXPECT_FALSE(fs::exists(File("good.log")));
            EXPECT_EQ(r.output.find("Logging error"), std::string::npos) << r.output;
        }
    }
}

// The extractor's image-info file, which pkg2img reads after the extractor
// wrote it: a log output of that name writes nothing there, and the package
// converts as without it.
TEST_F(CmdLineProgram, ALogOutputNamedAfterTheImageInfoFileWritesNothingThere) {
    WriteDrawPackage();
    for (const char* mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        fs::remove(File("imagedata.json"));
        tool.Write("logging.conf", LoggingTo("imagedata.json", mode, true));
        const auto r = Run("pkg2img");
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string info = tool.Read("imagedata.json");
        EXPECT_EQ(info.find("INFO"), std::string::npos) << info.substr(0, 2000);
        EXPECT_EQ(info.find("DEBUG"), std::string::npos) << info.substr(0, 2000);
        EXPECT_NE(LineWith(r.output, "--- Logging error --- ").find("imagedata.json"), std::string::npos)
            << r.output;
        EXPECT_FALSE(tool.Read("good.log").empty()) << "the other output goes on";
    }
}

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

} // namespace

// A log output named after a file the command writes itself (a key file, the
// key's C source), opened at once or at the first record, by its name or
// through a link that does not reach a file yet: refused before the
// command's first line, and the command writes its file, which holds no log
// line. An output opened at once made the file at start-up; it takes the empty
// file back, so that a key file, which is never written over, can be made.
TEST_F(CmdLineProgram, ALogOutputNamedAfterAFileTheCommandWritesLeavesItToTheCommand) {
    ASSERT_EQ(Run("genkey control_priv.pem control_pub.pem").status, 0);
    const struct {
        const char* name; // the log output's file, in the tool folder
        const char* link; // where name links to, or nullptr for a plain name
        const char* mode;
        bool delay;
        const char* args;
        const char* like; // a file of the same kind, made without the output
    } cases[] = {
        {"priv.pem", nullptr, "a", false, "genkey priv.pem pub.pem", "control_priv.pem"},
        {"priv.pem", nullptr, "w", false, "genkey priv.pem pub.pem", "control_priv.pem"},
        {"priv.pem", nullptr, "a", true, "genkey priv.pem pub.pem", "control_priv.pem"},
        {"pub.pem", nullptr, "a", false, "genkey priv.pem pub.pem", "control_pub.pem"},
        {"key.c", nullptr, "a", false, "genkeycsrc --input control_pub.pem --output key.c", ""},
        {"pub.lnk", "k9_pub.key", "a", false, "genkey k9_priv.key k9_pub.key", "control_pub.pem"},
        {"pub.lnk", "k9_pub.key", "w", true, "genkey k9_priv.key k9_pub.key", "control_pub.pem"},
        {"priv.lnk", "keys/../k9_priv.key", "a", false, "genkey k9_priv.key k9_pub.key", "control_priv.pem"},
    };
    fs::create_directory(File("keys"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", mode " + c.mode + (c.delay ? ", delayed" : "") + ", " + c.args);
        for (const char* made : {"priv.pem", "pub.pem", "key.c", "good.log", "k9_priv.key", "k9_pub.key", "pub.lnk",
                                 "priv.lnk"})
            fs::remove(File(made));
        if (c.link) fs::create_symlink(c.link, File(c.name));
        tool.Write("logging.conf", LoggingTo(c.name, c.mode, c.delay));
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("please rename it"), std::string::npos) << r.output;
        EXPECT_NE(LineWith(r.output, "--- Logging error --- ").find("is a file the command writes"),
                  std::string::npos)
            << r.output;
        const std::string written = tool.Read(c.name), good = tool.Read("good.log");
        ASSERT_FALSE(good.empty()) << "the other output goes on";
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written.find(FirstLine(good)), std::string::npos) << written.substr(0, 2000);
        if (*c.like) {
            EXPECT_EQ(FirstLine(written), FirstLine(tool.Read(c.like)));
        }
        if (std::string(c.args).starts_with("genkey ")) {
            // Both files are keys: the public key made serves as one, and the
            // private key starts as one.
            const std::string priv = c.link ? "k9_priv.key" : "priv.pem", pub = c.link ? "k9_pub.key" : "pub.pem";
            EXPECT_EQ(FirstLine(tool.Read(priv)), FirstLine(tool.Read("control_priv.pem")));
            tool.Write("logging.conf", LoggingTo("other.log", "a", true));
            EXPECT_EQ(Run("genkeycsrc --input " + pub + " --output pub.c").status, 0);
        }
    }
}
