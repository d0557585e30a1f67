// The line against the simulated board on a pseudo-terminal, through the
// real serial port and real time: the whole connect (reset through the
// external command, detection, agent download, baud switch, loader sync,
// secure negotiation), the loader-only connect and the agent-only
// operations; a memory write whose data file is refused before the connect.
#include <gtest/gtest.h>

#include "front/FailureNote.h"
#include "Image/ImageInfo.h"
#include "setup/ImageSet.h"
#include "LineTestKit.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"

using namespace LineTest;
using BurnCore::AgDownloadStatus;
using BurnCore::AgNotDownloadStatus;
using TestSupport::SimBoardProcess;

namespace {

// Fixture for the tests that talk to the simulated board; each test gets its own board process,
// temporary directory, log capture and line, and the parameter record `args` is rebuilt by every
// call to Start.
class OnBoard : public ::testing::Test {
protected:
    // InstallAgent puts image lists into the tool-wide ToolState singleton, so they are cleared
    // here; otherwise one test's agent image would still be installed in the next test.
    ~OnBoard() override { BurnCore::ToolState::Instance().ResetForTests(); }

    // Starts the board, installs the agent image record and makes a line
    // whose external reset command power-cycles the board.
    void Start(std::vector<std::string> options) {
        // Replaces any running board; the path from Port() is the pseudo-terminal the line's
        // record is built on.
        board = std::make_unique<SimBoardProcess>(std::move(options));
        args = OneLineArgs(board->Port());
        args.ag_biname = dir.Write("agent.bin", agentBody);
        // Default agent rate; a test that wants another rate sets it after Start, because Start
        // rebuilds `args` from scratch.
        args.agbaud = 1500000;
        args.externreset = BURN_EXTERNRESET_PATH;
        InstallAgent();
    }
    // Builds the agent image from the body file alone, with the head path cleared, under the name
    // "agentboot" that the download log lines quote; only the first of the five list slots is
    // filled.
    void InstallAgent() {
        auto lists = std::make_shared<BurnCore::ImageLists>();
        SharedDefs::ParaArgs rec = args;
        rec.headpath.clear();
        rec.bodypath = args.ag_biname;
        auto agent = std::make_shared<Image::ImageInfo>();
        agent->InitInfo(rec, "agentboot");
        lists->imglist = {agent, nullptr, nullptr, nullptr, nullptr};
        BurnCore::ToolState::Instance().InstallImages(lists);
    }
    // Dumps each board event on its own line, for appending to a failed assertion's message.
    std::string BoardLog() const {
        std::string all;
        for (const auto& e : board->Events()) all += e.dump() + "\n";
        return all;
    }
    // Comparing this to the empty string asserts that the board recorded no protocol violation
    // during the test.
    std::string Violations() const {
        std::string all;
        for (const auto& v : board->Violations()) all += v.dump() + "\n";
        return all;
    }
    // A loader command that only an agent synced (and negotiated) answers.
    int FetchChipId(BurnCore::FlashOperation& on) {
        // Builds a fetch context holding one chip-ID cell; the call goes through the port the
        // connect left in `args`, and the tests expect 0 from it.
        LoaderCalls::LPCMiscFetchCtx fetch;
        LoaderCalls::LPCMiscFetchCell cell;
        cell.FetchInst = LoaderCalls::MiscFetchChipIDInst;
        fetch.SetFetchCell(cell);
        return on.tLPCMgr.LPCMiscFetch(args, fetch);
    }

    TestSupport::LogCapture logs;
    TestSupport::TempDir dir;
    // 6000 copies of one byte plus five more gives a 6005-byte body; comparing the board's
    // "rom.body" region with it proves the whole agent landed.
    const std::string agentBody = std::string(6000, '\x3c') + "agent";
    std::unique_ptr<SimBoardProcess> board;
    // Built with detect 0; tests that need detection set `line.detect`, which GetDetectPara
    // returns.
    TestLine line{BurnCore::LineEnv{}};
    SharedDefs::ParaArgs args;
};

TEST_F(OnBoard, FullConnectInEitherDetectionModeAndAgentRate) {
    struct Case {
        std::int64_t detect, agbaud;
    };
    // Both detection modes are covered, each at a different agent rate.
    for (const Case c : {Case{1, 1500000}, Case{2, 3200000}}) {
        SCOPED_TRACE(::testing::Message() << "detect " << c.detect << " agbaud " << c.agbaud);
        // A new line for each case, so the agent status and sync state of the previous case's
        // connect do not carry over.
        TestLine fresh{BurnCore::LineEnv{}, c.detect};
        Start({"--detect", "--secure"});
        ASSERT_TRUE(board->WaitFor("banner"));
        args.detect = c.detect;
        args.agbaud = c.agbaud;
        args.bl1_sec_dld_support = 1;
        ASSERT_EQ(fresh.TryConnect(args), 0) << logs.Text() << BoardLog();
        // Exactly one power-cycle: the external reset ran once for the whole connect.
        EXPECT_EQ(board->Await("power-cycle").size(), 1u);
        EXPECT_EQ(board->Region("rom.body"), SharedDefs::Bytes(agentBody.begin(), agentBody.end()));
        EXPECT_TRUE(args.ser->IsOpen());
        EXPECT_EQ(args.ser->GetBaudRate(), c.agbaud);
        // The board saw the agent rate on the port held since the reset: one
        // open for the whole connect.
        ASSERT_FALSE(board->Events("baud").empty());
        EXPECT_EQ(board->Events("baud").back()["baud"], c.agbaud);
        EXPECT_EQ(board->Events("port-open").size(), 1u);
        EXPECT_EQ(fresh.AgDownloadStatusVar, AgDownloadStatus);
        EXPECT_EQ(fresh.tLPCMgr.GetSyncStat(), 1);
        EXPECT_EQ(fresh.ChkSecDldLastNegoSuc(), 1);
        EXPECT_EQ(fresh.ChkLastNegoRspSecMd(), 1);
        const auto negotiated = board->Await("negotiated");
        ASSERT_EQ(negotiated.size(), 1u);
        // The connection ID that the board negotiated must equal the one the line kept.
        EXPECT_EQ(negotiated[0]["cid"], fresh.GetLPCSecCIDV());
        EXPECT_EQ(FetchChipId(fresh), 0);
        EXPECT_EQ(fresh.tBootDetMgr.BootDetGetStat(), 0);
        // A successful detection leaves the status equal to tDetSuccessStat, which the line above
        // shows is 0.
        EXPECT_EQ(fresh.tBootDetMgr.BootDetGetStat(), fresh.tBootDetMgr.tDetSuccessStat);
        EXPECT_EQ(Violations(), "");
        // The port is closed and the board destroyed before the next case's Start makes a new
        // board.
        args.ser->Close();
        board.reset();
    }
}

TEST_F(OnBoard, SecondConnectFindsTheAgentAndNegotiatesAgain) {
    Start({"--detect", "--secure"});
    args.detect = 1;
    args.bl1_sec_dld_support = 1;
    line.detect = 1;
    ASSERT_EQ(line.TryConnect(args), 0) << logs.Text() << BoardLog();
    args.ser->Close();
    // Clearing the logs makes the skip check below look only at the second connect.
    logs.clear();
    ASSERT_EQ(line.TryConnect(args), 0) << logs.Text() << BoardLog();
    EXPECT_EQ(board->Await("power-cycle").size(), 1u); // reset mode 0: once
    EXPECT_TRUE(logs.Contains("TryDownload agentboot skip"));
    // Waits for a second negotiation: the agent was found running, its download skipped, and
    // secure negotiation still repeated.
    EXPECT_EQ(board->Await("negotiated", 2).size(), 2u);
    EXPECT_EQ(Violations(), "");
}

TEST_F(OnBoard, DetectionWithoutAttemptsStillSyncsTheBootRom) {
    Start({"--detect"});
    ASSERT_TRUE(board->WaitFor("banner"));
    args.detect = 1;
    // No detection attempts are allowed, so the board must see no probe at all.
    args.detcnt = 0;
    line.detect = 1;
    ASSERT_EQ(line.TryConnect(args), 0) << logs.Text() << BoardLog();
    EXPECT_EQ(board->Events("probe").size(), 0u);
    // Never probed, the boot ROM gets the preamble sync before the first frame.
    std::string first;
    // Walks the events in order and keeps the first one that is either a preamble or a command.
    for (const auto& e : board->Events())
        if (e["event"] == "preamble" || e["event"] == "command") {
            first = e["event"];
            break;
        }
    EXPECT_EQ(first, "preamble");
    EXPECT_EQ(board->Region("rom.body"), SharedDefs::Bytes(agentBody.begin(), agentBody.end()));
    EXPECT_EQ(Violations(), "");
}

TEST_F(OnBoard, LoaderOnlyConnectWithSkipConnect) {
    // The board starts already running the agent, so the connect can skip the reset and the
    // download.
    Start({"--start", "agent"});
    args.skipconnect = 1;
    ASSERT_EQ(line.TryConnect(args), 0) << logs.Text() << BoardLog();
    EXPECT_TRUE(logs.Contains("ResetBoard skip for straight download"));
    EXPECT_TRUE(logs.Contains("TryDownload agentboot skip"));
    EXPECT_EQ(board->Events("power-cycle").size(), 0u);
    EXPECT_EQ(line.AgDownloadStatusVar, AgDownloadStatus);
    EXPECT_EQ(FetchChipId(line), 0);
    EXPECT_EQ(Violations(), "");
}

TEST_F(OnBoard, AgentOnlyDownloadThenQuery) {
    Start({});
    SharedDefs::QueryAgDldClass query;
    ASSERT_EQ(line.BurnAg(args), 0) << logs.Text() << BoardLog();
    EXPECT_TRUE(logs.Contains("Burn OK!"));
    // The agent-only burn closes the port when it is done.
    EXPECT_FALSE(args.ser->IsOpen());
    EXPECT_EQ(board->Await("power-cycle").size(), 1u);
    EXPECT_EQ(board->Region("rom.body"), SharedDefs::Bytes(agentBody.begin(), agentBody.end()));
    EXPECT_EQ(line.DoQueryAgDld(args, query), 0);
    EXPECT_EQ(query.GetAgDldValid(), 1);

    // A forced reset clears the mark: the next agent download runs again.
    ASSERT_EQ(line.BurnAg(args), 0) << logs.Text() << BoardLog();
    EXPECT_EQ(board->Await("power-cycle", 2).size(), 2u);
    // The logs were not cleared between the two burns, so two success lines mean that both burns
    // downloaded.
    EXPECT_EQ(logs.Count("TryDownload agentboot success"), 2);
    EXPECT_EQ(Violations(), "");
}

TEST_F(OnBoard, AgentOnlyDownloadWithDetectionAfterTheExternalReset) {
    Start({"--detect"});
    args.detect = 1;
    line.detect = 1;
    ASSERT_EQ(line.BurnAg(args), 0) << logs.Text() << BoardLog();
    EXPECT_EQ(board->Await("power-cycle").size(), 1u);
    // With detection on, the probe comes after the external reset.
    EXPECT_TRUE(board->WaitFor("probe"));
    EXPECT_EQ(board->Region("rom.body"), SharedDefs::Bytes(agentBody.begin(), agentBody.end()));
    EXPECT_EQ(Violations(), "");
}

TEST_F(OnBoard, IdleSyncTestWithTheBootRom) {
    Start({});
    // The status is set beforehand so that the reset back to AgNotDownloadStatus below shows that
    // the idle sync cleared it.
    line.SetAgDownloadStatus(AgDownloadStatus);
    EXPECT_EQ(line.IdleSyncDetect(args), 0) << logs.Text() << BoardLog();
    EXPECT_TRUE(logs.Contains("IdleSyncDetect success"));
    EXPECT_FALSE(args.ser->IsOpen());
    EXPECT_EQ(line.AgDownloadStatusVar, AgNotDownloadStatus);
    EXPECT_EQ(board->Await("power-cycle").size(), 1u);

    // An agent that runs answers no boot ROM preamble.
    board.reset();
    Start({"--start", "agent"});
    args.externreset = "dummy";
    EXPECT_NE(line.IdleSyncDetect(args), 0);
    EXPECT_TRUE(logs.Contains("IdleSyncDetect failed(0x"));
}

TEST_F(OnBoard, ResetToDownloadBootOnTheAssistPortNamedOnTheCommandLine) {
    const std::string assist = dir.Path("assist");
    // The reply option is passed with escaped `\r\n`; the test expects it back as a real CR LF
    // (see `reply` below).
    Start({"--assist-link", assist, "--assist-reply", "+DLBOOT: 1\\r\\n"});
    // The configured assist port names a different path from the one the board links, so success
    // shows that the command-line port was used.
    args.lineconfig->tLineList[0]->snd_ass_port = dir.Path("configured-assist");
    args.cli_flag = 1;
    args.snd_ass_cli_port = assist;
    args.snd_ass_port_baud = 57600;
    args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    args.tTransPara->GetTrSubAPara().assist_second_port_cmd = "AT+DLBOOT\r\n";
    args.tRst2DldInfo = std::make_shared<SharedDefs::Rst2DldInfoClass>();
    ASSERT_EQ(line.DoRst2DldBootProc(args), 0) << logs.Text() << BoardLog();
    EXPECT_TRUE(logs.Contains("DoRst2DldBootProc OK!"));
    const std::string reply = "+DLBOOT: 1\r\n";
    EXPECT_EQ(args.tRst2DldInfo->GetAssSndPortCmdRspStr(), SharedDefs::Bytes(reply.begin(), reply.end()));
    const auto commands = board->Await("assist");
    ASSERT_EQ(commands.size(), 1u);
    // The assist command reached the board at the assist baud set above, not at the main line's
    // rate.
    EXPECT_EQ(commands[0]["baud"], 57600);
    EXPECT_EQ(board->Events("power-cycle").size(), 0u); // the main port and the board are left alone
    EXPECT_EQ(Violations(), "");
}

} // namespace

// The data file of a memory write is checked before the connect: a FIFO, or
// more bytes than the write can carry from its address (the next refused
// range begins at 0x100000), is refused with no reset and nothing sent; a
// file that fits is written.
TEST_F(OnBoard, MemoryWriteRefusesItsDataFileBeforeTheConnect) {
    Start({});
    // From 0xFF000 up to 0x100000 there is room for 0x1000 = 4096 bytes, so 0x1001 bytes fail and
    // exactly 0x1000 bytes fit.
    args.memaddr = 0xFF000;
    const struct {
        const char* name;
        std::string path;
        int code;
        std::string says;
    } cases[] = {
        {"FIFO", TestSupport::MakeFifo(dir.Path("data.fifo")), SharedDefs::FileCheckErr,
         "input check: memory write data: " + dir.Path("data.fifo") + " is a FIFO"},
        {"longer than the room", dir.Write("long.bin", std::string(0x1001, 'w')), SharedDefs::FileCheckErr,
         "input check: memory write data " + dir.Path("long.bin") +
             " holds 4097 bytes, more than the 4096 writable from 0xff000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Logs are cleared for each case so that the message check sees only that case's refusal.
        logs.clear();
        args.memwrf = c.path;
        EXPECT_EQ(line.MemWrite(args), c.code) << logs.Text();
        EXPECT_TRUE(logs.Contains(c.says)) << logs.Text();
        // TakeFailureNote removes the note as it reads it; an absent note becomes an empty string,
        // which makes find fail.
        EXPECT_NE(BurnCore::TakeFailureNote().value_or("").find("MemWrite failed: line 0, port " + board->Port() +
                                                                ", step input check"),
                  std::string::npos);
    }
    // After both refusals the board saw no port open and nothing land, so both checks happened
    // before the connect.
    EXPECT_TRUE(board->Events("port-open").empty()) << BoardLog();
    EXPECT_TRUE(board->Events("landed").empty()) << BoardLog();

    // 4096 bytes from 0xFF000 end exactly at 0x100000, so this write is allowed.
    args.memwrf = dir.Write("fits.bin", std::string(0x1000, 'w'));
    EXPECT_EQ(line.MemWrite(args), 0) << logs.Text() << BoardLog();
    // Waits for the board to report the written data.
    EXPECT_TRUE(board->WaitFor("landed")) << BoardLog();
    EXPECT_EQ(Violations(), "");
}
