// The command line: option conversions and defaults (parsed in process),
// and the program itself run as a subprocess from a temporary tool folder:
// exit statuses, port listing, keys then a signed image header that
// verifies, and the external reset command's and the extractor's ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include <signal.h>
#include <unistd.h>

#include "BurnCore/CmdLine.h"
#include "CmdLineProgram.h"
#include "TestSupport/PtyPair.h"
#include "CurveKeys/Ecdsa.h"
#include "CurveKeys/KeyExport.h"
#include "Image/ImageInfo.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SignalTaken.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace fs = std::filesystem;
using BurnCore::CliParse;
using BurnCore::ParseCommandLine;

namespace {

CliParse Parse(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "BurnCore");
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CmdLineParse, BaudTakesAnyBaseAndDefaultsTo115200) {
    for (const char* text : {"0x1C200", "115200", "0o341000", "0b11100001000000000", "115_200"}) {
        const auto p = Parse({"--baud", text, "list_com"});
        ASSERT_FALSE(p.exitStatus) << text;
        EXPECT_EQ(p.args.baud, 115200) << text;
    }
    const auto p = Parse({"list_com"});
    EXPECT_EQ(p.args.baud, 115200);
    EXPECT_EQ(p.args.port, "COM1");
    EXPECT_EQ(p.args.verbose, 0);
    EXPECT_EQ(p.args.skipconnect, 0);
    EXPECT_EQ(p.args.lineid, 0);
    EXPECT_EQ(p.args.cfgfile, "");
    EXPECT_EQ(p.operation, "list_com");
}

TEST(CmdLineParse, OnlyAGivenPortOverridesTheLinesPort) {
    auto p = Parse({"burn"});
    EXPECT_EQ(p.args.cli_flag, 1);
    EXPECT_FALSE(p.args.cli_port) << "the default text names no port";
    p = Parse({"-p", "/dev/ttyUSB3", "burn"});
    EXPECT_EQ(p.args.cli_port, "/dev/ttyUSB3");
}

TEST(CmdLineParse, GlobalOptionsAfterTheSubcommandToo) {
    auto p = Parse({"burnone", "system", "--port", "/dev/ttyUSB3", "--lineid", "2"});
    EXPECT_EQ(p.operation, "burnone");
    EXPECT_EQ(p.args.imgtype, "system");
    EXPECT_EQ(p.args.cli_port, "/dev/ttyUSB3");
    EXPECT_EQ(p.args.lineid, 2);
    p = Parse({"otpbuilder", "-o", "out.bin", "-p", "/dev/ttyUSB1"});
    EXPECT_EQ(p.args.outfile, "out.bin");
    EXPECT_EQ(p.args.cli_port, "/dev/ttyUSB1");
    EXPECT_EQ(Parse({"burn", "--no-such-option"}).exitStatus, 2);
}

TEST(CmdLineParse, FlasheraseReadsHexWords) {
    auto p = Parse({"flasherase", "1000", "400000"});
    ASSERT_FALSE(p.exitStatus);
    EXPECT_EQ(p.args.memaddr, 0x1000);
    EXPECT_EQ(p.args.memlen, 0x400000);
    p = Parse({"flasherase", "0x1000", "FFFFFFFF"});
    EXPECT_EQ(p.args.memaddr, 0x1000);
    EXPECT_EQ(p.args.memlen, 0xFFFFFFFF);
    for (auto bad : {std::array{"100000000", "10"}, std::array{"10", "0x1_0000_0000"}, std::array{"12g", "10"},
                     std::array{"-10", "10"}, std::array{"10", "-1"}})
        EXPECT_EQ(Parse({"flasherase", bad[0], bad[1]}).exitStatus, 2) << bad[0] << " " << bad[1];
}

TEST(CmdLineParse, SubcommandArgumentsAndTheirDefaults) {
    auto p = Parse({"--port", "/dev/ttyUSB3", "--lineid", "2", "--skipconnect", "2", "-v", "1", "efuseread"});
    EXPECT_EQ(p.args.port, "/dev/ttyUSB3");
    EXPECT_EQ(p.args.lineid, 2);
    EXPECT_EQ(p.args.skipconnect, 2);
    EXPECT_EQ(p.args.verbose, 1);
    EXPECT_EQ(p.args.efuserbf, "efuse_rbf.bin");

    p = Parse({"genkeycsrc"});
    EXPECT_EQ(p.args.input, "");
    EXPECT_EQ(p.args.output, "VerifyKeyFile.c");
    p = Parse({"otpbuilder", "-s", "s.xsd"});
    EXPECT_EQ(p.args.xsdfile, "s.xsd");
    EXPECT_EQ(p.args.xmlfile, "efuse_config.xml");
    EXPECT_EQ(p.args.outfile, "efuse_config.bin");
    p = Parse({"burnone", "flexfile2"});
    EXPECT_EQ(p.args.imgtype, "flexfile2");
    p = Parse({"genkey", "a.key", "b.key"});
    EXPECT_EQ(p.args.gprivkeyfile, "a.key");
    EXPECT_EQ(p.args.gpubkeyfile, "b.key");
}

TEST(CmdLineParse, DecimalOptionsRefuseOtherBases) {
    EXPECT_EQ(Parse({"--lineid", "0x1", "list_com"}).exitStatus, 2);
    EXPECT_EQ(Parse({"--verbose", "x", "list_com"}).exitStatus, 2);
    EXPECT_EQ(Parse({"--skipconnect", "-3", "list_com"}).args.skipconnect, -3);
}

using BurnCore::Testing::CmdLineProgram;

TEST_F(CmdLineProgram, ExitStatuses) {
    auto r = Run("");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Run BurnCore <subcommand> -h for additional help"), std::string::npos) << r.output;
    // burn's line names every image it burns.
    EXPECT_NE(r.output.find("\"bootloader\", \"bootld2\", \"system\" and \"cp_system\""), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("LoadPara"), std::string::npos) << "no configuration read";

    EXPECT_EQ(Run("-h").status, 0);
    r = Run("genimghd --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("imgtype"), std::string::npos);

    for (const char* usage : {"frobnicate", "genkey only_one.key", "flasherase 100000000 10", "--baud 12x list_com",
                              "--port", "burnone"}) {
        r = Run(usage);
        EXPECT_EQ(r.status, 2) << usage << "\n" << r.output;
        // The error and where to read more, not the whole usage.
        EXPECT_NE(r.output.find("Run with --help for more information."), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Usage:"), std::string::npos) << r.output;
    }
    EXPECT_NE(Run("flasherase 100000000 10").output.find("100000000 large than int32"), std::string::npos);

    // A named configuration file that does not exist: its code, exit 1.
    r = Run("--cfgfile nosuch.ini list_com");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("not exist"), std::string::npos) << r.output;

    // Device subcommands run as the host command of their name; this
    // configuration names no port for the line.
    r = Run("flasherase 1000 400000");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("flasherase failed, ret=0x"), std::string::npos) << r.output;
}

TEST_F(CmdLineProgram, ListComWithAnyBaudSpelling) {
    for (const char* baud : {"0x1C200", "115200"}) {
        const auto r = Run(std::string("--baud ") + baud + " list_com");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("----- useful serial port list ------------------------"), std::string::npos)
            << r.output;
    }
}

TEST_F(CmdLineProgram, GenkeyThenGenimghdGivesAHeaderThatVerifies) {
    auto r = Run("genkey priv.key pub.key");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(File("priv.key")));
    ASSERT_TRUE(fs::exists(File("pub.key")));
    // The keys exist now: a second run makes none and says so by its status.
    EXPECT_EQ(Run("genkey priv.key pub.key").status, 1);

    r = Run("genimghd system");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(File("system_head.bin"))) << r.output;

    // The header's body digest matches the body...
    SharedDefs::ParaArgs a;
    a.headpath = File("system_head.bin");
    a.bodypath = File("system.bin");
    Image::ImageInfo rec;
    rec.InitInfo(a, "system");
    ASSERT_EQ(rec.LoadImageFile(a), 0);
    EXPECT_EQ(rec.VerifyImage(a), 0);
    // ...and its signature over that digest verifies with the generated key.
    CurveKeys::KeyArgs keyArgs;
    const auto pub = CurveKeys::GetPubkeyGeneral(keyArgs, File("pub.key"));
    ASSERT_TRUE(pub);
    const auto head = rec.GetImghd();
    const CurveKeys::PublicKey key(CurveKeys::Secp256k1Curve(), *pub);
    const CurveKeys::Bytes digest(head->imgbody.hashv.begin(), head->imgbody.hashv.end());
    const auto& sign = head->imgbody.GetEcdsaSign();
    EXPECT_TRUE(CurveKeys::VerifyDigest(key, digest, CurveKeys::Bytes(sign.begin(), sign.end())));

    // An image type nobody configured: its code, exit 1.
    EXPECT_EQ(Run("genimghd flexfile0").status, 1);
}

// Under a file-size limit of nothing the key files cannot be written: the
// program answers like on a full disk and leaves no key and no temporary file.
TEST_F(CmdLineProgram, FileSizeLimitFailsLikeAFullDisk) {
#if defined(__SANITIZE_THREAD__)
    // The ThreadSanitizer runtime keeps its own hand on signals: a program
    // built with it still dies of SIGXFSZ although main ignores it.
    GTEST_SKIP() << "SIGXFSZ is not the program's own under ThreadSanitizer";
#endif
    const auto r = TestSupport::RunShell("cd '" + tool.Path() + "' && ulimit -f 0 && LD_LIBRARY_PATH='" + tool.Path() +
                                         "' ./BurnCore genkey priv.key pub.key");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    for (const auto& entry : fs::directory_iterator(tool.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".key"), std::string::npos) << entry.path();
}

TEST_F(CmdLineProgram, GenkeycsrcWritesTheKeyAsCSource) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    auto r = Run("genkeycsrc --input pub.key --output key.c");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string text = tool.Read("key.c");
    EXPECT_EQ(text.substr(0, text.find('\n')), "unsigned char gVerifyPubKey[] = {");
    EXPECT_EQ(Run("genkeycsrc --input absent.pem").status, 1);
}

// A draw-mode package run: the stand-in extractor unpacks the package and
// the images land on the configured files.
TEST_F(CmdLineProgram, Pkg2ImgDrawsThePackageOntoTheConfiguredFiles) {
    WriteDrawPackage();
    auto r = Run("pkg2img");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool.Read("out/bl.bin"), "bootloader bytes");
    EXPECT_EQ(tool.Read("out/sys.bin"), "system bytes");
    EXPECT_EQ(tool.Read("out/cp.bin"), "cp bytes");
    EXPECT_NE(tool.Read("imagedata.json").find("ExtractSyncRec"), std::string::npos);
    const std::string calls = tool.Read("fw.pkg.calls");

    // Unchanged: nothing is extracted again. A target changed by hand is
    // drawn again.
    r = Run("pkg2img");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool.Read("fw.pkg.calls"), calls);
    tool.Write("out/cp.bin", "changed");
    ASSERT_EQ(Run("pkg2img").status, 0);
    EXPECT_EQ(tool.Read("out/cp.bin"), "cp bytes");

    // A package the extractor cannot unpack: its code, exit 1.
    tool.Write("fw.pkg", R"({"exit": 3})");
    r = Run("pkg2img");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("script excuted ret = 0x00000003"), std::string::npos) << r.output;
}

TEST_F(CmdLineProgram, DeviceSubcommandsRunOnTheSimulatedBoard) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Burn OK!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("percent files transferred"), std::string::npos) << "progress reaches the console";

    // Every command is a new process: the board is reset to its boot ROM
    // between them, as its reset pin would.
    board.PowerCycle();
    r = Run("flasherase 800000 10000");
    EXPECT_EQ(r.status, 0) << r.output;
    board.PowerCycle();
    r = Run("efuseread --efuserbf rb.bin");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool.Read("line0_rb.bin").size(), 148u);

    // A port named on the command line replaces the line's own.
    board.PowerCycle();
    r = Run("--port /dev/no-such-port burnone system");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("port /dev/no-such-port"), std::string::npos) << r.output;

    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
}

// Ctrl+C while the system image travels: the transfer takes its break path
// (the board is told to disconnect), the program ends with the break code,
// and the next run burns.
TEST_F(CmdLineProgram, InterruptMidTransferBreaksTheBurnAndTheNextRunBurns) {
    // The board holds its answer to the first agent data block until the
    // program has taken the signal: it lands while the transfer is under way.
    TestSupport::SimBoardProcess board({"--fault", "hold:agent.data:1"});
    ConfigureBoardLine(board.Port());
    const pid_t pid = Start("burn", "run.out");
    ASSERT_TRUE(board.WaitFor("held")) << tool.Read("run.out");
    ::kill(pid, SIGINT);
    ASSERT_TRUE(TestSupport::WaitSignalTaken(pid, SIGINT)) << "the program does not take SIGINT";
    board.Release();
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    const std::string out = tool.Read("run.out");
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 1) << out;
    EXPECT_NE(out.find("ret=0x00000099"), std::string::npos) << out;
    EXPECT_TRUE(board.WaitFor("command", {{"cmd", "disconnect"}})) << "the board was told to disconnect";
    EXPECT_TRUE(board.Events("burned").empty());

    board.PowerCycle();
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
}

// The external reset command's failures through do_main: each a code of its
// own, 2 or more, with the command's own status in the log, and exit status
// 1. No board is needed, only a free terminal: the reset comes before the
// port is opened.
TEST_F(CmdLineProgram, ExternalResetFailuresHaveCodesOfTheirOwn) {
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("exit1.sh", "exit 1\n");
    tool.Write("exit2.sh", "exit 2\n");
    tool.Write("killed.sh", "kill -KILL $$\n");
    tool.Write("hang.sh", "sleep 300 & echo $! > hang.pid\nwait\n");
    struct Case {
        std::string command;
        const char* limit; // externreset_waittime
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"sh exit1.sh", "60", SharedDefs::ExtRstCmdFailErr, "ResetBoardExtern failed, ret = 1"},
        {"sh exit2.sh", "60", SharedDefs::ExtRstCmdFailErr, "ResetBoardExtern failed, ret = 2"},
        {"sh killed.sh", "60", SharedDefs::ExtRstCmdFailErr, "ResetBoardExtern failed, ret = 137"},
        {"sh hang.sh", "2", SharedDefs::ExtRstCmdTimeoutErr, "ResetBoardExtern failed, no end within 2 s"},
        // More than the system takes in one argument.
        {"true " + std::string(200000, 'x'), "60", SharedDefs::ExtRstCmdStartErr,
         "ResetBoardExtern failed, ret = -1, could not start /bin/sh: Argument list too long"},
    };
    TestSupport::PtyPair pty;
    for (const auto& c : cases) {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + pty.SlavePath() + "\n"
                                 "[bootloader]\nblloadskip = 1\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                 "[control]\nexternreset = " +
                                     c.command + "\nexternreset_waittime = " + c.limit +
                                     "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
        const auto r = Run("burn");
        const std::string tail = r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        EXPECT_EQ(r.status, 1) << c.line << "\n" << tail;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << tail;
        EXPECT_NE(r.output.find(SharedDefs::StrFormat("burn failed, ret=0x%08x", c.code)), std::string::npos)
            << c.line << "\n" << tail;
    }
    // The background helper of the command that hung went with it (the wait is
    // bounded well inside the helper's own life).
    const std::string helper = "/proc/" + tool.Read("hang.pid").substr(0, tool.Read("hang.pid").find('\n'));
    for (int i = 0; i < 2000 && fs::exists(helper + "/exe"); ++i) ::usleep(10000);
    EXPECT_FALSE(fs::exists(helper + "/exe")) << "the helper still runs";
}

// A host that ignores SIGCHLD (the program inherits it from bash's trap)
// still gets the children's real ends: a reset command that succeeds and an
// extraction that succeeds answer 0.
TEST_F(CmdLineProgram, ChildrenEndWellWhenTheHostIgnoresSigchld) {
    const std::string ignore = "bash -c 'trap \"\" CHLD; exec \"$0\" \"$@\"' ";
    const auto sigIgn = TestSupport::RunShell(ignore + "grep SigIgn /proc/self/status").output;
    const auto at = sigIgn.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << sigIgn;
    ASSERT_TRUE(std::stoull(sigIgn.substr(at + 7), nullptr, 16) & (1ull << (SIGCHLD - 1)))
        << "SIGCHLD is not ignored: " << sigIgn;

    TestSupport::SimBoardProcess board;
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                 "\n[bootloader]\nblloadskip = 1\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                 "[control]\nexternreset = " BURN_EXTERNRESET_PATH "\n"
                                 "[storage_cfg]\nopt_storage_list = ap_flash\n");
    auto r = Run("burn", ignore);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ResetBoardExtern finish"), std::string::npos) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();

    WriteDrawPackage();
    r = Run("pkg2img", ignore);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool.Read("out/sys.bin"), "system bytes");
}

// A device value a host could misread ends the program with exit status 1,
// the named code (with its text) in the last line, the raw value in the log.
TEST_F(CmdLineProgram, DeviceRefusalsAndBurnStatusesExitWithFailure) {
    struct Case {
        const char* fault;
        const char* command;
        int code;
        const char* raw;
    };
    const Case cases[] = {
        {"nack:burnone:1:0x82", "burnone system", SharedDefs::LPCmdNackErr, "LPCBurnOneTrig failed(0x1)"},
        {"status:burnstatus:1:0xffffffff", "burnone system", SharedDefs::BurnStatusFailErr,
         "TryDownload failed(0xffffffff)"},
        {"status:burnstatus:1:1", "burn", SharedDefs::BurnStatusFailErr, "TryDownload LPCGetBurnStat failed(0x1)"},
        {"nack:erase:1:0x82", "flasherase 800000 1000", SharedDefs::LPCmdNackErr, "step FlashErase, ret=0x1"},
    };
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TestSupport::SimBoardProcess board({"--fault", c.fault});
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[control]\nexternreset = dummy\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string last = r.output.substr(r.output.find_last_of('\n', r.output.size() - 2) + 1);
        EXPECT_NE(last.find(SharedDefs::StrFormat("0x%x (", c.code)), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.raw), std::string::npos) << r.output;
    }
}

} // namespace
