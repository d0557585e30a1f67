// do_main's dispatch: every one of the 35 names reaches its own operation,
// unknown names and missing call fields are refused with a code, and the
// line-id default and the refusals before any line work hold.
#include <gtest/gtest.h>

#include "BurnCore/DoMain.h"
#include "setup/ImageSet.h"
#include "FrontFakes.h"
#include "Image/ImageInfo.h"
#include "SharedDefs/RunFiles.h"
#include "TestSupport/TempDir.h"

using namespace FrontTest;
using BurnCore::do_main;
using SharedDefs::CmdArgs;
using Journal::Level;
using TestSupport::TempDir;

namespace {

// Where a command's work shows: a line operation, a production-line call, a
// configuration-service call or a log text.
enum class Via { LineOp, ProductLine, Config, Log };

// One row of the dispatch table: the command name given to do_main, a fill step that sets the call
// fields it needs (with a fresh temporary folder for paths), where its work must show, the text
// expected there (a call name, or a fragment of a log line), and the return code do_main must
// give.
struct DispatchCase {
    std::string cmd;
    std::function<void(CmdArgs&, const TempDir& dir)> fill;
    Via via;
    std::string reached;
    int ret;
};

// The shared address window for memread, extstor_read, extstor_erase and flasherase; 0x1000 and
// 0x400 both fit 32 bits, so these cases pass the size check tested at the end of the file.
void Mem(CmdArgs& c) {
    c.memaddr = 0x1000;
    c.memlen = 0x400;
    c.memrbf = "memrbf";
}

// The table is a function-local static, built once, so the parameterised suite and the coverage
// test below read the very same 35 rows. Several fill steps use the comma operator, so `c.lineid =
// 0, c.imgtype = ...` sets both fields in one statement.
const std::vector<DispatchCase>& Cases() {
    using P = const TempDir&;
    static const std::vector<DispatchCase> cases{
        {"loadpara", [](CmdArgs&, P) {}, Via::Config, "LoadParaToArgs /cfg/top.ini", 0},
        {"rgcfgfile", [](CmdArgs&, P) {}, Via::Config, "RegenCfgFile", 0},
        {"pkg2img", [](CmdArgs&, P) {}, Via::ProductLine, "Pkg2Img", 0},
        {"chkpkgimg", [](CmdArgs&, P) {}, Via::ProductLine, "ChkPkgImg", 0},
        {"chkoptstor", [](CmdArgs& c, P) { c.opt_stor_str = "cp_flash"; }, Via::Log, "chkoptstor success", 0},
        {"burn", [](CmdArgs& c, P) { c.lineid = 0; }, Via::LineOp, "Burn", 0},
        {"burnone", [](CmdArgs& c, P) { c.lineid = 0, c.imgtype = "flexfile0"; }, Via::LineOp, "BurnOne", 0},
        {"burnag", [](CmdArgs& c, P) { c.lineid = 0; }, Via::LineOp, "BurnAg", 0},
        {"query_agdld",
         [](CmdArgs& c, P) { c.lineid = 0, c.tQueryAgDld = std::make_shared<SharedDefs::QueryAgDldClass>(); },
         Via::LineOp, "DoQueryAgDld", 0},
        {"rst2dldboot",
         [](CmdArgs& c, P) { c.lineid = 0, c.tRst2DldInfo = std::make_shared<SharedDefs::Rst2DldInfoClass>(); },
         Via::LineOp, "DoRst2DldBootProc", 0},
        {"getdldinfo", [](CmdArgs& c, P) { c.lineid = 0, c.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>(); },
         Via::ProductLine, "GetLineDldInfo", 0},
        {"getglbdld", [](CmdArgs& c, P) { c.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>(); },
         Via::ProductLine, "GetGlbImgDldInfo", 0},
        {"WrapCall",
         [](CmdArgs& c, P) {
             // WrapCall takes its real operation from the context's command string, so the case
             // expects the line call FetchChipID rather than anything named WrapCall.
             c.lineid = 0;
             c.tWrapCallCtx = std::make_shared<SharedDefs::WrapCallCtxClass>();
             c.tWrapCallCtx->SetCmdStr("FetchChipId");
         },
         Via::LineOp, "FetchChipID", 0},
        {"detect", [](CmdArgs& c, P) { c.lineid = 0; }, Via::LineOp, "IdleSyncDetect", 0},
        {"efuseread", [](CmdArgs& c, P) { c.lineid = 0, c.efuserbf = "rd.bin"; }, Via::LineOp, "EfuseRead", 0},
        {"efuseburn", [](CmdArgs& c, P) { c.lineid = 0, c.efusebin = "e.bin"; }, Via::LineOp, "EfuseBurn", 0},
        {"efusedump", [](CmdArgs& c, P d) { c.lineid = 0, c.efusebin = d.Path("none.bin"); }, Via::Log,
         "does not exist, dump fail", SharedDefs::FileNotExistErr},
        {"genkey",
         [](CmdArgs& c, P d) {
             c.privkeyfile = d.Path("priv.key");
             c.pubkeyfile = d.Path("pub.key");
         },
         Via::Log, "do_main: cmd genkey", 0},
        {"genkeycsrc",
         [](CmdArgs& c, P d) {
             c.input = d.Path("missing.key");
             c.output = d.Path("key.c");
         },
         Via::Log, "GetPubkey from keyfile", SharedDefs::FileNotExistErr},
        {"genimghd", [](CmdArgs& c, P) { c.imgtype = "nosuch"; }, Via::Log,
         "genimghd: GetGLImgInfoByType fail, args.imgtype=nosuch", SharedDefs::UnknownImageError},
        {"otpbuilder",
         [](CmdArgs& c, P) { c.xsdfile = "a.xsd", c.xmlfile = "a.xml", c.outfile = "a.bin"; }, Via::Log,
         "xsdfile a.xsd does not exist", SharedDefs::FileNotExistErr},
        {"memread", [](CmdArgs& c, P) { c.lineid = 0, Mem(c); }, Via::LineOp, "MemRead", 0},
        {"memwrite", [](CmdArgs& c, P) { c.lineid = 0, c.memaddr = 0, c.wrdata = "ab", c.memwrf = ""; },
         Via::LineOp, "MemWrite", 0},
        {"extstor_read", [](CmdArgs& c, P) { c.lineid = 0, Mem(c); }, Via::LineOp, "ExtStorRead", 0},
        {"extstor_erase", [](CmdArgs& c, P) { c.lineid = 0, Mem(c); }, Via::LineOp, "ExtFlhErase", 0},
        {"flasherase", [](CmdArgs& c, P) { c.lineid = 0, Mem(c); }, Via::LineOp, "FlashErase", 0},
        {"turn_blsecdld",
         [](CmdArgs& c, P) {
             c.lineid = 0, c.turn_blsecdld_cfg_or_test = 1, c.turn_blsecdld_limit_incult = 0;
             c.test_bl_secdld_type = 0, c.test_bl_secdld_delay = 0;
         },
         Via::LineOp, "TurnSecDld", 0},
        {"getimginfo", [](CmdArgs& c, P) { c.imgtype = "system"; }, Via::Log, "imginfo.burnaddr 8000", 0},
        {"setcfgfile", [](CmdArgs& c, P) { c.cfgfile = "/x/config.ini"; }, Via::Config,
         "SetTopCfgFile /x/config.ini", 0},
        {"preldpara", [](CmdArgs&, P) {}, Via::Config, "PreLoadConstPara /cfg/top.ini", 0},
        {"sysreset", [](CmdArgs& c, P) { c.lineid = 0; }, Via::LineOp, "SysReset", 0},
        {"termode", [](CmdArgs& c, P) { c.lineid = 0, c.termode_v = 2; }, Via::LineOp, "SetTermMode", 0},
        {"runtmcfg", [](CmdArgs& c, P) { c.lineid = 0; }, Via::LineOp, "ExecRunTmCfg", 0},
        {"flash_uuid_rd", [](CmdArgs& c, P) { c.lineid = 0, c.uuidrbf = "uuid.bin"; }, Via::LineOp, "FlashUUIDRd",
         0},
        {"cfgtoxml", [](CmdArgs& c, P) { c.lineid = 0, c.xsdfile = "a.xsd", c.xmlfile = "a.xml"; }, Via::Log,
         "cfgtoxml failed, ret=0x00001000", SharedDefs::FileNotExistErr},
    };
    // Expected codes other than 0 come from cases that fail on purpose after dispatch, such as a
    // missing file or an unknown image type, and still prove the name reached its own handler.
    return cases;
}

// Each parameter gets a fresh fixture: the front fakes, a configuration and one installed image
// set.
class DoMainDispatch : public FrontFixture, public ::testing::WithParamInterface<DispatchCase> {
protected:
    void SetUp() override {
        FrontFixture::SetUp();
        // cp_flash is listed among the optional storages here, which is why the chkoptstor case
        // with cp_flash logs success.
        Load(4, [](ParaArgs& a) { a.opt_storage_list = "ap_flash,cp_flash"; });
        // One configured image for the lookups.
        auto lists = std::make_shared<BurnCore::ImageLists>();
        // The only configured image is system, at burn address 0x8000; getimginfo with imgtype
        // system must log it as "imginfo.burnaddr 8000". The two null slots leave system as the
        // third entry of imglist.
        auto system = std::make_shared<Image::ImageInfo>();
        system->InitInfo(ParaArgs{}, "system");
        system->SetBurnAddr(0x8000);
        lists->imglist = {nullptr, nullptr, system};
        BurnCore::ToolState::Instance().InstallImages(lists);
    }
    // Per-test folder that fill steps use for key and eFuse paths, so file-writing commands never
    // touch shared locations.
    TempDir dir;
};

// Runs one name through do_main, then checks that its work landed in exactly one expected place.
TEST_P(DoMainDispatch, NameReachesItsOperation) {
    const auto& c = GetParam();
    CmdArgs cmdargs;
    c.fill(cmdargs, dir);
    EXPECT_EQ(do_main(c.cmd, cmdargs), c.ret) << Dump();

    auto line0 = pl->Line(0);
    const std::vector<std::string> lineCalls = line0 ? line0->Calls() : std::vector<std::string>{};
    switch (c.via) {
    case Via::LineOp:
        // Exactly one call equal to the expected name: a handler that also ran another line
        // operation would fail here.
        EXPECT_EQ(lineCalls, std::vector<std::string>{c.reached});
        // Busy(0) must be false afterwards, so a path that forgets to release its line fails this
        // case.
        EXPECT_FALSE(pl->Busy(0)) << "the line is released";
        break;
    case Via::ProductLine:
        EXPECT_EQ(pl->Calls(), std::vector<std::string>{c.reached});
        break;
    case Via::Config:
        EXPECT_EQ(config->Calls(), std::vector<std::string>{c.reached});
        break;
    case Via::Log:
        EXPECT_FALSE(LinesWith(c.reached).empty()) << Dump();
        break;
    }
    if (c.via != Via::LineOp) {
        EXPECT_TRUE(lineCalls.empty());
    }
    // No path leaves the global lock held.
    auto& lock = BurnCore::ToolState::Instance().GlobalLock();
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
}

// The name generator makes each instance read as
// All35/DoMainDispatch.NameReachesItsOperation/burn; every table name uses only letters and
// underscores, which gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(All35, DoMainDispatch, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.cmd; });

// A duplicate row would shrink the set below 35, and a command in DoMainCommands without a row
// fails the loop, so the table and the real command list stay in step.
TEST(DoMainDispatchTable, CoversEveryNameOnce) {
    std::set<std::string> names;
    for (const auto& c : Cases()) names.insert(c.cmd);
    EXPECT_EQ(names.size(), 35u);
    for (auto n : BurnCore::DoMainCommands) EXPECT_TRUE(names.count(std::string(n))) << n;
}

using DoMainEntry = FrontFixture;

// Names are matched case-sensitively: BURN, Burn and wrapcall are refused although burn and
// WrapCall exist. The empty name is refused too.
TEST_F(DoMainEntry, UnknownNameIsRefusedAndGetsTheLineIdDefault) {
    for (const char* name : {"BURN", "Burn", "wrapcall", "nosuch", ""}) {
        CmdArgs cmdargs;
        EXPECT_EQ(do_main(name, cmdargs), SharedDefs::ParameterError) << name;
        // A refused call still gets the default line id 4294967295 (0xFFFFFFFF) written into its
        // record, and the error line is logged under that id.
        EXPECT_EQ(cmdargs.lineid, 4294967295);
        EXPECT_TRUE(HasLine(std::string("do_main: unknown cmd ") + name + ", ret=0x00000002", Level::Error,
                            4294967295))
            << Dump();
    }
    // Refusal happens before the product line sees any call.
    EXPECT_TRUE(pl->Calls().empty());
}

TEST_F(DoMainEntry, MissingCallFieldIsAParameterErrorBeforeAnyLineWork) {
    CmdArgs cmdargs;
    cmdargs.lineid = 0; // burnone without imgtype
    EXPECT_EQ(do_main("burnone", cmdargs), SharedDefs::ParameterError);
    EXPECT_EQ(pl->Line(0), nullptr) << "no line looked up";
    EXPECT_FALSE(LinesWith("call field imgtype missing").empty()) << Dump();

    // setcfgfile with an empty cfgfile is refused without reaching the configuration service.
    CmdArgs noCfg;
    EXPECT_EQ(do_main("setcfgfile", noCfg), SharedDefs::ParameterError);
    EXPECT_TRUE(config->Calls().empty());
}

// 4 is one past the highest configured id, while -1 and 4294967295 are outside as well; each gives
// LineNoNumError, logged as 0x00002002, and never creates a registry entry.
TEST_F(DoMainEntry, LineIdsOutsideTheConfiguredLinesAreRefused) {
    for (std::int64_t id : {4LL, -1LL, 4294967295LL}) {
        CmdArgs cmdargs;
        cmdargs.lineid = id;
        EXPECT_EQ(do_main("burn", cmdargs), SharedDefs::LineNoNumError) << id;
        EXPECT_TRUE(HasLine("burn failed, ret=0x00002002", Level::Error, id)) << Dump();
        EXPECT_EQ(pl->Line(id), nullptr) << "the registry is not touched";
    }
    // A record that never set lineid gets the 0xFFFFFFFF default, which is itself out of range, so
    // sysreset is refused.
    CmdArgs none; // no lineid at all
    EXPECT_EQ(do_main("sysreset", none), SharedDefs::LineNoNumError);
    EXPECT_EQ(none.lineid, 4294967295);

    // Id 3 is the last valid one; it must succeed, so the range check is not off by one.
    CmdArgs last;
    last.lineid = 3;
    EXPECT_EQ(do_main("burn", last), 0);
}

// Resetting the tool state and installing only the product line leaves no loaded configuration.
// Both a device command and getimginfo must then be refused with ParameterError, while the global
// lock stays free.
TEST_F(DoMainEntry, DeviceCommandBeforeTheFirstLoadIsRefused) {
    BurnCore::ToolState::Instance().ResetForTests();
    BurnCore::ToolState::Instance().InstallProductLine(pl);
    CmdArgs cmdargs;
    cmdargs.lineid = 0;
    EXPECT_EQ(do_main("burn", cmdargs), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("burn failed, ret=0x00000002", Level::Error, 0)) << Dump();
    cmdargs.imgtype = "system";
    EXPECT_EQ(do_main("getimginfo", cmdargs), SharedDefs::ParameterError);
    EXPECT_EQ(pl->Line(0), nullptr);
    auto& lock = BurnCore::ToolState::Instance().GlobalLock();
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
}

// With no product line installed, do_main creates a line through the registry. The status is
// preset to AgDownloadStatus so the test can see it overwritten with a new line's
// AgNotDownloadStatus.
TEST_F(DoMainEntry, TheRegistryOfLinesServesDeviceCommands) {
    BurnCore::ToolState::Instance().InstallProductLine(nullptr);
    CmdArgs cmdargs;
    cmdargs.lineid = 1;
    cmdargs.tQueryAgDld = std::make_shared<SharedDefs::QueryAgDldClass>();
    cmdargs.tQueryAgDld->AgDownloadStatusVar = SharedDefs::AgDownloadStatus;
    EXPECT_EQ(do_main("query_agdld", cmdargs), 0) << Dump();
    EXPECT_EQ(cmdargs.tQueryAgDld->AgDownloadStatusVar, SharedDefs::AgNotDownloadStatus) << "a new line's status";
    // Exactly one start line and one end line on Thread1 show the operation ran once inside its
    // process bracket.
    EXPECT_EQ(LinesWith("[Thread1]    ProcessStart[").size(), 1u) << Dump();
    EXPECT_EQ(LinesWith("[Thread1]    ProcessEnd[").size(), 1u);
    // ProductLine() is dereferenced, so after the call it must return an object, and its status
    // reads 0.
    EXPECT_EQ(BurnCore::ToolState::Instance().ProductLine()->GetPLStat(), 0);
}

// The dump reads only the 148-byte file, so id 77, which no configuration names, neither fails the
// call nor creates a line.
TEST_F(DoMainEntry, EfuseDumpMakesNoLine) {
    TempDir dir;
    const std::string file = dir.Write("efuse.bin", std::string(148, '\0'));
    CmdArgs cmdargs;
    cmdargs.lineid = 77; // not a configured line: the dump does not care
    cmdargs.efusebin = file;
    EXPECT_EQ(do_main("efusedump", cmdargs), 0) << Dump();
    EXPECT_EQ(pl->Line(77), nullptr);
}

// The files a call names for its command to read or write are the run's
// before the command logs a line, the eFuse read-back under the name it
// takes on the call's line: no log output writes into them.
TEST_F(DoMainEntry, TheFilesACallNamesAreNotedForTheCommand) {
    // Each case lists files, relative to dir, that do_main must have noted as inputs or outputs of
    // the run.
    TempDir dir;
    const struct {
        const char* cmd;
        std::function<void(CmdArgs&)> fill;
        std::vector<std::string> inputs, outputs; // in dir
    } cases[] = {
        {"efuseread", [&](CmdArgs& c) { c.lineid = 2, c.efuserbf = dir.Path("rb/efuse.bin"); }, {},
         {"rb/line2_efuse.bin"}},
        {"genkey", [&](CmdArgs& c) { c.privkeyfile = dir.Path("k_priv.pem"), c.pubkeyfile = dir.Path("k_pub.pem"); },
         {}, {"k_priv.pem", "k_pub.pem"}},
        {"genkeycsrc", [&](CmdArgs& c) { c.input = dir.Path("in_pub.pem"), c.output = dir.Path("key.c"); },
         {"in_pub.pem"}, {"key.c"}},
        {"efuseburn", [&](CmdArgs& c) { c.lineid = 0, c.efusebin = dir.Path("burn.bin"); }, {"burn.bin"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        CmdArgs cmdargs;
        c.fill(cmdargs);
        // The return value is not checked: only the files noted by the call matter here.
        do_main(c.cmd, cmdargs);
        // With the log-output role, an input must be refused as "is the input" and an output as
        // "is a file the command writes". A log file pointed at either would be refused.
        for (const std::string& in : c.inputs)
            EXPECT_NE(SharedDefs::OutputRefusal({dir.Path(in), SharedDefs::OutputRole::LogOutput}).find("is the input"),
                      std::string::npos)
                << in;
        for (const std::string& out : c.outputs)
            EXPECT_NE(SharedDefs::OutputRefusal({dir.Path(out), SharedDefs::OutputRole::LogOutput})
                          .find("is a file the command writes"),
                      std::string::npos)
                << out;
    }
    EXPECT_EQ(SharedDefs::OutputRefusal({dir.Path("rb/line0_efuse.bin"), SharedDefs::OutputRole::LogOutput}), "")
        << "another line's name";
}

} // namespace

namespace {

// Memory commands take their address and length from the host's record; a
// value the agent's 32-bit fields cannot hold is refused before the line.
TEST_F(DoMainEntry, MemoryValuesThatDoNotFit32BitsAreRefusedBeforeAnyLineWork) {
    // Each case puts one out-of-range value beside one that fits. The log must show the bad value
    // in decimal: 0x100000000 is 4294967296, -0x10 is -16 and 0x1FFFFFFFF is 8589934591.
    const struct {
        const char* cmd;
        std::int64_t addr, len;
        const char* says;
    } cases[] = {
        {"memread", 0x100000000LL, 0x10, "memread refused, memaddr 4294967296 does not fit 32 bits"},
        {"flasherase", 0x800000, 0x100000000LL, "flasherase refused, memlen 4294967296 does not fit 32 bits"},
        {"extstor_read", -1, 0x10, "extstor_read refused, memaddr -1 does not fit 32 bits"},
        {"extstor_erase", 0x1000, -0x10, "extstor_erase refused, memlen -16 does not fit 32 bits"},
        {"memwrite", 0x1FFFFFFFFLL, 0, "memwrite refused, memaddr 8589934591 does not fit 32 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Every field any of the five commands reads is filled, so the refusal can only come from
        // the 32-bit check.
        CmdArgs cmdargs;
        cmdargs.lineid = 0;
        cmdargs.memaddr = c.addr;
        cmdargs.memlen = c.len;
        cmdargs.memrbf = "rbf";
        cmdargs.wrdata = "ab";
        cmdargs.memwrf = "";
        EXPECT_EQ(do_main(c.cmd, cmdargs), SharedDefs::ParameterError);
        EXPECT_FALSE(LinesWith(c.says).empty()) << Dump();
        EXPECT_EQ(pl->Line(0), nullptr) << "no line looked up";
    }
}

} // namespace
