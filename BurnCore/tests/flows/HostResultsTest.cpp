// What a host reads of a failed device command, end to end: do_main against
// simulated boards, each line on its own board, and the status calls polled
// afterwards. A refusal of the agent (NACK) and a burn status that is no
// result code reach the host as codes of their own, while the raw value stays
// in the log and in the image's error value; the first image after a connect
// keeps its own failure state and error value.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "BurnCore/DoMain.h"
#include "BurnCore/LineStatus.h"
#include "setup/ParaLoadFront.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "FreshToolState.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"
#include "TestSupport/ProductFile.h"

namespace {

namespace fs = std::filesystem;
using SharedDefs::CmdArgs;

// Status indexes of the main images.
constexpr std::int64_t kAgent = 0, kBootloader = 1, kSystem = 2, kCpSystem = 3;

class HostResults : public ::testing::Test {
protected:
    void SetUp() override {
        BurnCore::Testing::FreshToolState();
        dir.Write("agentboot.bin", std::string(3000, 'a'));
        dir.Write("bootloader.bin", std::string(9000, 'b'));
        dir.Write("system.bin", std::string(20000, 's'));
        dir.Write("cp_system.bin", std::string(8000, 'c'));
        dir.Write("ext.bin", std::string(4000, 'e'));
    }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    // One simulated board per line, each with its own fault rules; line
    // first + i works on board i. The registry keeps a line's agent status
    // for the life of the process, so each test takes lines of its own.
    void Start(std::int64_t first, const std::vector<std::vector<std::string>>& faults) {
        std::string lines;
        // The lines before `first` name no board; only their places count.
        for (std::int64_t i = 0; i < first; ++i)
            lines += "line_" + std::to_string(i) + "_com = " + dir.Path("no-board-" + std::to_string(i)) + "\n";
        for (std::size_t i = 0; i < faults.size(); ++i) {
            std::vector<std::string> options;
            for (const auto& rule : faults[i]) options.insert(options.end(), {"--fault", rule});
            boards.push_back(std::make_unique<TestSupport::SimBoardProcess>(options));
            lines += "line_" + std::to_string(first + static_cast<std::int64_t>(i)) + "_com = " +
                     boards.back()->Port() + "\n";
        }
        const std::string linenum = std::to_string(first + static_cast<std::int64_t>(faults.size()));
        const std::string path =
            dir.Write("config.ini", "[config]\nlinenum = " + linenum + "\n" + lines +
                                        "[agentboot]\nagpath = agentboot.bin\n"
                                        "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                        "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                        "[cp_system]\ncp_syspath = cp_system.bin\nburnaddr = 0x8810000\n"
                                        "[control]\ndetect = 0\nexternreset = dummy\nmsg_waittime = 2\n"
                                        "[storage_cfg]\n"
                                        "ext_stor_info = NAME:EF,BASE_LNA:0x40000000,BASE_SIZE:0x100000\n"
                                        "opt_storage_list = ap_flash cp_flash EF\n"
                                        "cp_flash_spec_images = cp_system\n"
                                        "[flexfile1]\nfilepath = ext.bin\nburnaddr = 0x1000\nstorage_type = EF\n");
        ASSERT_EQ(BurnCore::Testing::LoadTopConfig(path), 0) << cap.Text();
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
    std::vector<std::unique_ptr<TestSupport::SimBoardProcess>> boards;
};

TEST_F(HostResults, EveryNonCodeDeviceValueReachesTheHostAsANamedCode) {
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        std::string cmd;
        std::function<void(CmdArgs&)> fill;
        int result;
        const char* rawLine;        // the raw value where the operation logs it
        std::optional<std::int64_t> image; // the image whose error value keeps it
        int errv;
    };
    auto type = [](const char* t) { return [t](CmdArgs& c) { c.imgtype = t; }; };
    auto none = [](CmdArgs&) {};
    const std::vector<Case> cases = {
        {"burn trigger refused", {"nack:burnone:1:0x82"}, "burnone", type("system"), SharedDefs::LPCmdNackErr,
         "LPCBurnOneTrig failed(0x1)", kSystem, 1},
        {"whole set, trigger refused", {"nack:burnone:1:0x82"}, "burn", none, SharedDefs::LPCmdNackErr,
         "LPCBurnOneTrig failed(0x1)", kBootloader, 1},
        // The trigger with a storage passes every refusal on as NACK.
        {"CP flash trigger refused", {"nack:burnone:1:0xdd"}, "burnone", type("cp_system"),
         SharedDefs::LPCmdNackErr, "LPCBurnOneTrig failed(0x1)", kCpSystem, 1},
        {"external image trigger refused", {"nack:extburn:1:0x82"}, "burnone", type("flexfile1"),
         SharedDefs::LPCmdNackErr, "LPCETCBurnExtImgTrig failed(0x1)", std::nullopt, 0},
        {"burn status 1", {"status:burnstatus:1:1"}, "burnone", type("system"), SharedDefs::BurnStatusFailErr,
         "TryDownload failed(0x1)", kSystem, 1},
        {"burn status 0x80000000", {"status:burnstatus:1:0x80000000"}, "burnone", type("system"),
         SharedDefs::BurnStatusFailErr, "TryDownload failed(0x80000000)", kSystem, INT_MIN},
        {"burn status 0xFFFFFFFF", {"status:burnstatus:1:0xffffffff"}, "burnone", type("system"),
         SharedDefs::BurnStatusFailErr, "TryDownload failed(0xffffffff)", kSystem, -1},
        {"burn status query refused", {"nack:burnstatus:1:0x82"}, "burnone", type("system"),
         SharedDefs::BurnStatusFailErr, "TryDownload failed(0x1)", kSystem, 1},
        // An agent's status that is a failure by itself reaches the host as it is.
        {"burn status 0x33", {"status:burnstatus:1:0x33"}, "burnone", type("system"), 0x33,
         "TryDownload failed(0x33)", kSystem, 0x33},
        {"system reset refused", {"nack:sysreset:1:0x82"}, "sysreset", [](CmdArgs& c) { c.cli_flag = 1; },
         SharedDefs::LPCmdNackErr, "step SysReset, ret=0x1", std::nullopt, 0},
        {"terminal mode refused", {"nack:termmode:1:0x82"}, "termode", none, SharedDefs::LPCmdNackErr,
         "step SetTermMode, ret=0x1", std::nullopt, 0},
        {"external erase refused", {"nack:exterase:1:0x82"}, "extstor_erase",
         [](CmdArgs& c) { c.ext_stor_name = "EF", c.memaddr = 0x40000000, c.memlen = 0x1000; }, SharedDefs::LPCmdNackErr,
         "step ExtFlhErase, ret=0x1", std::nullopt, 0},
        {"flash erase refused", {"nack:erase:1:0x82"}, "flasherase",
         [](CmdArgs& c) { c.memaddr = 0x800000, c.memlen = 0x1000; }, SharedDefs::LPCmdNackErr,
         "step FlashErase, ret=0x1", std::nullopt, 0},
    };
    std::vector<std::vector<std::string>> faults;
    for (const auto& c : cases) faults.push_back(c.faults);
    constexpr std::int64_t kFirst = 16;
    Start(kFirst, faults);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        cap.clear();
        CmdArgs args;
        args.lineid = kFirst + static_cast<std::int64_t>(i);
        c.fill(args);
        EXPECT_EQ(BurnCore::do_main(c.cmd, args), c.result) << cap.Text();
        EXPECT_TRUE(cap.Contains(c.rawLine)) << cap.Text();
        if (c.image) {
            EXPECT_EQ(BurnCore::GetLineDldStat(args.lineid.value(), *c.image), SharedDefs::gdldfail);
            EXPECT_EQ(BurnCore::GetLineDldErrV(args.lineid.value(), *c.image), c.errv);
        }
    }
}

// A fault on the first image the burn sends after the connect (the agent
// went in boot ROM framing, so the first header in agent framing is the
// bootloader's): a host polling the status calls sees the bootloader failed
// with the transfer's code, not a re-sync under way with error value 0.
TEST_F(HostResults, TheFirstImagesFailureShowsItsOwnStateAndErrorValue) {
    constexpr std::int64_t kLine = 30;
    Start(kLine, {{"nack:agent.datahead:1+:0x82"}});
    CmdArgs args;
    args.lineid = kLine;
    const int ret = BurnCore::do_main("burn", args);
    ASSERT_NE(ret, 0) << cap.Text();
    EXPECT_EQ(BurnCore::GetLineDldStat(kLine, kAgent), SharedDefs::gdldsuccess);
    EXPECT_EQ(BurnCore::GetLineDldStat(kLine, kBootloader), SharedDefs::gdldfail) << cap.Text();
    const auto errv = BurnCore::GetLineDldErrV(kLine, kBootloader);
    ASSERT_TRUE(errv.has_value());
    EXPECT_EQ(*errv, 1) << "the transfer's own value: the agent's refusal";
    EXPECT_EQ(ret, SharedDefs::LPCmdNackErr);
    EXPECT_EQ(BurnCore::GetLineDldStat(kLine, kSystem), std::nullopt) << "the burn stopped at the bootloader";
}

} // namespace
