// What host threads see of lines that run commands through do_main, end to
// end on simulated boards: a reload in the middle of a burn takes effect for
// the next command; a line goes back with its port closed, so a claim right
// after a release opens it; a failed agent download stays failed with its
// code for the status calls; a system reset that breaks off leaves the line
// to connect from scratch; a failed load leaves nothing for the commands
// that read the loaded record.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BurnCore/DoMain.h"
#include "FreshToolState.h"
#include "BurnCore/LineStatus.h"
#include "plines/ProductLine.h"
#include "setup/ToolState.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

using SharedDefs::CmdArgs;

constexpr std::int64_t kAgent = 0;
constexpr std::size_t kSysOffset = 0x40000; // system burnaddr 0x840000 in the AP flash

CmdArgs OnLine(std::int64_t lineid) {
    CmdArgs c;
    c.lineid = lineid;
    return c;
}

int Host(const std::string& cmd, CmdArgs c) { return BurnCore::do_main(cmd, c); }

class HostCommands : public ::testing::Test {
protected:
    void SetUp() override {
        BurnCore::Testing::FreshToolState();
        dir.Write("agentboot.bin", std::string(3000, 'a'));
        dir.Write("bootloader.bin", std::string(9000, 'b'));
        dir.Write("system.bin", std::string(20000, 's'));
    }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    // A configuration with these line ports (the registry keeps each line's
    // state for the life of the process, so every test takes lines of its
    // own), loaded through do_main with the host's load record.
    int Configure(const std::map<std::int64_t, std::string>& ports, const CmdArgs& load = {}) {
        std::string lines;
        std::int64_t linenum = 0;
        for (const auto& [n, port] : ports) {
            lines += "line_" + std::to_string(n) + "_com = " + port + "\n";
            linenum = std::max(linenum, n + 1);
        }
        CmdArgs set;
        set.cfgfile = dir.Write("config.ini", "[config]\nlinenum = " + std::to_string(linenum) + "\n" + lines +
                                                  "[agentboot]\nagpath = agentboot.bin\n"
                                                  "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                                  "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                                  "[control]\ndetect = 0\nexternreset = " + externreset +
                                                  "\nmsg_waittime = 10\n"
                                                  "[storage_cfg]\nopt_storage_list = ap_flash\n");
        if (const int rc = Host("setcfgfile", set)) return rc;
        return Host("loadpara", load);
    }

    static std::string SystemOnBoard(const TestSupport::SimBoardProcess& board, std::size_t size) {
        const auto flash = board.Region("ap_flash");
        if (flash.size() < kSysOffset + size) return {};
        return std::string(flash.begin() + kSysOffset, flash.begin() + static_cast<std::ptrdiff_t>(kSysOffset + size));
    }

    // The board reset of the loaded configurations: none by default; the
    // simulated board's reset script makes each reset a power cycle it logs.
    std::string externreset = "dummy";
    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
};

TEST_F(HostCommands, AReloadDuringABurnTakesEffectForTheNextCommand) {
    // The third burn trigger (the bootloader of the second burn) is held
    // until the reload has returned, so the reload lands while that burn runs.
    TestSupport::SimBoardProcess board({"--fault", "hold:burnone:3"});
    ASSERT_EQ(Configure({{10, board.Port()}}), 0) << cap.Text();
    const std::string first(20000, 's'), second(20000, 't');
    ASSERT_EQ(Host("burn", OnLine(10)), 0) << cap.Text();
    ASSERT_EQ(SystemOnBoard(board, first.size()), first);

    // The burn keeps the image records it started with (their bodies are
    // loaded already); the reload's records read the file anew.
    dir.Write("system.bin", second);
    std::atomic<int> burned{-1};
    std::thread burn([&] { burned = Host("burn", OnLine(10)); });
    const bool held = board.WaitFor("held");
    EXPECT_TRUE(held);
    CmdArgs reload;
    reload.mului_async_load_en = 1;
    EXPECT_EQ(Host("loadpara", reload), 0);
    if (held) board.Release();
    burn.join();
    EXPECT_EQ(burned, 0) << cap.Text();
    EXPECT_EQ(SystemOnBoard(board, first.size()), first) << "the running burn kept its image set";

    EXPECT_EQ(Host("burn", OnLine(10)), 0) << cap.Text();
    EXPECT_EQ(SystemOnBoard(board, second.size()), second) << "the next burn takes the reloaded set";
    EXPECT_TRUE(board.Violations().empty());
}

// What a board went through, from its log: power cycles (resets by the
// reset script) and agents the boot ROM took.
struct BoardHistory {
    std::size_t resets = 0, agents = 0;
    bool operator==(const BoardHistory&) const = default;
};

BoardHistory HistoryOf(const TestSupport::SimBoardProcess& board) {
    BoardHistory h;
    h.resets = board.Events("power-cycle").size();
    for (const auto& e : board.Events("image"))
        if (e.value("region", "") == "rom.body") ++h.agents;
    return h;
}

void PrintTo(const BoardHistory& h, std::ostream* os) { *os << h.resets << " resets, " << h.agents << " agents"; }

// A line moved by a reload to a board fresh in its boot ROM: the board knows
// nothing of the agent the line gave the old one, and its reset (mode 0:
// once per board) is still due. Both loads take the same course, the
// asynchronous one while another line burns.
TEST_F(HostCommands, ALineMovedToAnotherBoardResetsAndConnectsItAfresh) {
    externreset = BURN_EXTERNRESET_PATH;
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous load" : "synchronous load");
        const std::int64_t moved = async ? 15 : 14, other = 16;
        TestSupport::SimBoardProcess b0, b1, busy({"--fault", "hold:burnone:1"});
        ASSERT_EQ(Configure({{moved, b0.Port()}, {other, busy.Port()}}), 0) << cap.Text();
        ASSERT_EQ(Host("burn", OnLine(moved)), 0) << cap.Text();
        ASSERT_EQ(HistoryOf(b0), (BoardHistory{1, 1}));

        std::thread burning;
        std::atomic<int> otherBurned{-1};
        CmdArgs load;
        if (async) {
            load.mului_async_load_en = 1;
            burning = std::thread([&] { otherBurned = Host("burn", OnLine(other)); });
            EXPECT_TRUE(busy.WaitFor("held"));
        }
        EXPECT_EQ(Configure({{moved, b1.Port()}, {other, busy.Port()}}, load), 0) << cap.Text();
        if (async) {
            EXPECT_TRUE(cap.Contains("Load para async success."));
            busy.Release();
            burning.join();
            EXPECT_EQ(otherBurned, 0) << cap.Text();
        }

        EXPECT_EQ(Host("burn", OnLine(moved)), 0) << cap.Text();
        EXPECT_EQ(Host("burn", OnLine(moved)), 0) << cap.Text();
        EXPECT_EQ(HistoryOf(b1), (BoardHistory{1, 1})) << "reset and given the agent once, then kept";
        EXPECT_EQ(HistoryOf(b0), (BoardHistory{1, 1})) << "the old board is left alone";
        EXPECT_EQ(SystemOnBoard(b1, 20000), std::string(20000, 's'));
        EXPECT_TRUE(b1.Violations().empty());
    }
}

TEST_F(HostCommands, AReloadThatKeepsTheLinesPortKeepsWhatTheLineKnows) {
    externreset = BURN_EXTERNRESET_PATH;
    TestSupport::SimBoardProcess board;
    ASSERT_EQ(Configure({{17, board.Port()}}), 0) << cap.Text();
    ASSERT_EQ(Host("burn", OnLine(17)), 0) << cap.Text();
    // Another line comes in; line 17 stays where it was.
    const std::string elsewhere = dir.Path("port18");
    ASSERT_EQ(Configure({{17, board.Port()}, {18, elsewhere}}), 0) << cap.Text();
    EXPECT_EQ(Host("burn", OnLine(17)), 0) << cap.Text();
    EXPECT_EQ(HistoryOf(board), (BoardHistory{1, 1})) << "no second reset, no second agent";
    EXPECT_TRUE(board.Violations().empty());
}

// The registry as do_main uses it, which also looks at the line's port at
// every release: whoever claims the line next must be able to take it.
class ReleaseWatch : public BurnCore::ProductLineApi {
public:
    explicit ReleaseWatch(std::string port) : port(std::move(port)) {}

    std::shared_ptr<BurnCore::FlashLineApi> GetLineById(std::int64_t id) override { return pl->GetLineById(id); }
    int TryLockLine(BurnCore::FlashLineApi& l) override {
        const int ret = pl->TryLockLine(l);
        if (ret == 0) ++claims;
        return ret;
    }
    int UnLockLine(BurnCore::FlashLineApi& l) override {
        const bool free = SharedDefs::ProbePortFree(port);
        {
            std::lock_guard lk(mu);
            ++releases;
            if (!free) ++heldAtRelease;
        }
        return pl->UnLockLine(l);
    }
    int GetPLStat() override { return pl->GetPLStat(); }
    std::set<std::int64_t> GetBusyLineSet() override { return pl->GetBusyLineSet(); }
    void ResetDldStat() override { pl->ResetDldStat(); }
    void ResetDldStatIdleLines() override { pl->ResetDldStatIdleLines(); }
    void MarkLinesMoved(const std::set<std::int64_t>& ids) override { pl->MarkLinesMoved(ids); }
    std::optional<int> GetLineDldStat(std::int64_t l, std::int64_t i) override { return pl->GetLineDldStat(l, i); }
    std::optional<int> GetLineDldErrV(std::int64_t l, std::int64_t i) override { return pl->GetLineDldErrV(l, i); }
    std::uint64_t GetLineDldProcSize(std::int64_t l) override { return pl->GetLineDldProcSize(l); }
    std::int64_t GetLineDldTotalSize(std::int64_t l) override { return pl->GetLineDldTotalSize(l); }
    std::int64_t GetLineBatchDldTotalSize(std::int64_t l) override { return pl->GetLineBatchDldTotalSize(l); }
    std::optional<int> GetLineDetStat(std::int64_t l) override { return pl->GetLineDetStat(l); }
    std::optional<SharedDefs::Bytes> GetLineATResetRsp(std::int64_t l) override { return pl->GetLineATResetRsp(l); }
    int GetLineDldInfo(std::int64_t l, SharedDefs::ParaArgs& a) override { return pl->GetLineDldInfo(l, a); }
    int GetGlbImgDldInfo(SharedDefs::ParaArgs& a) override { return pl->GetGlbImgDldInfo(a); }
    int Pkg2Img(SharedDefs::ParaArgs& a) override { return pl->Pkg2Img(a); }
    int ChkPkgImg(SharedDefs::ParaArgs& a) override { return pl->ChkPkgImg(a); }

    std::atomic<int> claims{0};
    std::mutex mu;
    int releases = 0, heldAtRelease = 0;

private:
    std::shared_ptr<BurnCore::ProductLine> pl = BurnCore::ProductLine::Instance();
    std::string port;
};

TEST_F(HostCommands, ALineGoesBackWithItsPortClosedSoTheNextClaimOpensIt) {
    // The second burn trigger is refused: that burn fails after its port
    // was opened.
    TestSupport::SimBoardProcess board({"--fault", "nack:burnone:2:0x82"});
    ASSERT_EQ(Configure({{11, board.Port()}}), 0) << cap.Text();
    auto watch = std::make_shared<ReleaseWatch>(board.Port());
    BurnCore::ToolState::Instance().InstallProductLine(watch);

    EXPECT_NE(Host("burn", OnLine(11)), 0);
    EXPECT_EQ(Host("burn", OnLine(11)), 0) << cap.Text();

    // A second host thread keeps claiming the line once the first has it:
    // its first accepted claim comes right after the release.
    std::atomic<int> first{-1}, second{SharedDefs::LineBusyError};
    std::atomic<bool> aDone{false};
    const int claimedBefore = watch->claims;
    std::thread a([&] {
        first = Host("burn", OnLine(11));
        aDone = true;
    });
    std::thread b([&] {
        while (watch->claims == claimedBefore && !aDone) std::this_thread::yield();
        CmdArgs one = OnLine(11);
        one.imgtype = "system";
        while (second == SharedDefs::LineBusyError) second = Host("burnone", one);
    });
    a.join();
    b.join();
    EXPECT_EQ(first, 0) << cap.Text();
    EXPECT_EQ(second, 0) << cap.Text();

    std::lock_guard lk(watch->mu);
    EXPECT_GE(watch->releases, 4);
    EXPECT_EQ(watch->heldAtRelease, 0);
}

TEST_F(HostCommands, AFailedAgentDownloadStaysFailedWithItsCode) {
    TestSupport::SimBoardProcess board({"--fault", "nack:rom.data:*:0x82"});
    ASSERT_EQ(Configure({{12, board.Port()}}), 0) << cap.Text();
    CmdArgs c = OnLine(12);
    c.mului_norecovery = 1;
    // The boot ROM refuses the agent: the command answers a code of its own,
    // the agent's record keeps the refusal's own value (NACK, 1).
    ASSERT_EQ(Host("burn", c), SharedDefs::LPCmdNackErr);
    // Polled from another thread, as a host does.
    std::optional<int> state, errv;
    std::thread poll([&] {
        state = BurnCore::GetLineDldStat(12, kAgent);
        errv = BurnCore::GetLineDldErrV(12, kAgent);
    });
    poll.join();
    EXPECT_EQ(state, SharedDefs::gdldfail);
    EXPECT_EQ(errv, 1);
    EXPECT_TRUE(cap.Contains("TryDownload failed(0x1)"));
}

TEST_F(HostCommands, ASystemResetThatBreaksOffLeavesTheLineToConnectAfresh) {
    auto board = std::make_unique<TestSupport::SimBoardProcess>(std::vector<std::string>{"--fault", "vanish:sysreset:1"});
    ASSERT_EQ(Configure({{13, board->Port()}}), 0) << cap.Text();
    ASSERT_EQ(Host("burnag", OnLine(13)), 0) << cap.Text();
    EXPECT_NE(Host("sysreset", OnLine(13)), 0);
    board->Stop();

    // The next command on the line connects as to a board fresh from its
    // boot ROM: the agent goes down again (a burn resets nothing itself).
    TestSupport::SimBoardProcess fresh;
    CmdArgs c = OnLine(13);
    c.cli_flag = 1;
    c.cli_port = fresh.Port();
    EXPECT_EQ(Host("burn", c), 0) << cap.Text();
    EXPECT_FALSE(fresh.Region("rom.body").empty()) << "the agent was downloaded to the fresh board";
}

TEST_F(HostCommands, AFailedLoadLeavesTheCommandsAsBeforeAnyLoad) {
    auto glbdld = [] {
        CmdArgs c;
        c.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
        return Host("getglbdld", c);
    };
    const int beforeAnyLoad = glbdld();
    ASSERT_NE(beforeAnyLoad, 0);
    ASSERT_EQ(Configure({{0, dir.Path("port0")}}), 0) << cap.Text();
    EXPECT_EQ(glbdld(), 0);

    // Two lines on one port: the load fails.
    TestSupport::WriteFile(dir.Path("config.ini"),
                           "[config]\nlinenum = 2\nline_0_com = " + dir.Path("port0") +
                               "\nline_1_com = " + dir.Path("port0") + "\n");
    EXPECT_EQ(Host("loadpara", CmdArgs{}), SharedDefs::LineParaPortCorruptError);
    std::vector<std::thread> hosts;
    std::atomic<int> differ{0};
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&] {
            if (glbdld() != beforeAnyLoad) ++differ;
        });
    for (auto& t : hosts) t.join();
    EXPECT_EQ(differ, 0);
    CmdArgs opt;
    opt.opt_stor_str = "cp_flash";
    EXPECT_EQ(Host("chkoptstor", opt), beforeAnyLoad);

    ASSERT_EQ(Configure({{0, dir.Path("port0")}}), 0) << cap.Text();
    EXPECT_EQ(glbdld(), 0);
}

} // namespace
