// The download against the simulated board on a pseudo-terminal, through the
// real serial port: the agent into the boot ROM, images into the agent, and
// every fault the board can play ending in a retry or in the code it must.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DldTestKit.h"
#include "Download/ProtocolConsts.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"

using namespace Download;
using namespace DldTest;
using SharedDefs::Seconds;

namespace {

constexpr std::size_t kHead = 272;
constexpr std::uint64_t kBoardRomVersion = 0x10009; // the board's default answer

// An image record whose header says, as a real one does, which image id and
// how many body bytes follow (the agent's header carries no identifier).
std::unique_ptr<FakeImage> MakeImage(const std::string& type, std::size_t body, std::optional<std::uint32_t> id) {
    auto img = std::make_unique<FakeImage>(type, kHead, body, "images/" + type + ".bin");
    auto bytes = std::make_shared<Bytes>(*img->data);
    for (std::size_t i = 4; i < 8; ++i) (*bytes)[i] = 0;
    if (id) {
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        };
        put(4, TIMIDENTIFIER);
        put(64, *id);
        put(68, 0x00810000);
        put(76, static_cast<std::uint32_t>(body));
    }
    img->data = std::move(bytes);
    return img;
}

Bytes HeaderOf(const FakeImage& img) { return Bytes(img.data->begin(), img.data->begin() + kHead); }
Bytes BodyOf(const FakeImage& img) { return Bytes(img.data->begin() + kHead, img.data->end()); }

struct Rig {
    explicit Rig(std::vector<std::string> options = {}) : board(std::move(options)) {
        port = SharedDefs::MakeSerialPort(board.Port(), 115200, Seconds(1));
        port->Open();
    }
    std::string ViolationText() const {
        std::string all;
        for (const auto& v : board.Violations()) all += v.dump() + "\n";
        return all;
    }

    TestSupport::SimBoardProcess board;
    std::unique_ptr<SharedDefs::SerialPort> port;
    FakeLine line;
    DLDManage mgr{line};
};

} // namespace

TEST(SimBoardEndToEnd, AgentIntoTheBootRom) {
    const struct {
        const char* name;
        std::int64_t remap;
        std::uint64_t romVersion;
        int want;
        int peer;
    } cases[] = {
        {"plain", 0, 0, 0, SharedDefs::ConnPeerInstUnknown},
        {"remapped", 0x20000, 0, 0, SharedDefs::ConnPeerInstUnknown},
        {"version matches", 0x20000, kBoardRomVersion, 0, SharedDefs::ConnPeerInstBrom},
        {"version differs", 0, 0x10008, SharedDefs::RomVerNotMatchErr, SharedDefs::ConnPeerInstUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto agent = MakeImage("agentboot", 6000, std::nullopt);
        SharedDefs::ParaArgs args;
        args.remap_dld_addr = c.remap;
        args.rom_version_int = static_cast<std::int64_t>(c.romVersion);
        rig.mgr.SetDLDPara(args);
        rig.mgr.DLDStatInit(*agent);
        EXPECT_EQ(rig.mgr.TryDownload(*rig.port, *agent, OBMIDENTIFIER), c.want);
        EXPECT_EQ(rig.line.peerKinds.back(), c.peer);
        EXPECT_TRUE(rig.board.Violations().empty()) << rig.ViolationText();
        if (c.want != 0) {
            EXPECT_EQ(rig.mgr.GetDLDStat(*agent)->dldstate, SharedDefs::gdldfail);
            continue;
        }
        EXPECT_EQ(rig.mgr.GetDLDStat(*agent)->dldstate, SharedDefs::gdldsuccess);
        ASSERT_TRUE(rig.board.WaitFor("framing"));
        EXPECT_EQ(rig.board.Region("rom.header"), HeaderOf(*agent));
        EXPECT_EQ(rig.board.Region("rom.body"), BodyOf(*agent));
        if (c.remap) {
            EXPECT_EQ(rig.board.Region("rom.mem"), Le32(static_cast<std::uint32_t>(c.remap)));
        }
    }
}

TEST(SimBoardEndToEnd, ImagesIntoTheAgent) {
    const struct {
        const char* name;
        std::size_t body;
        std::uint64_t dribble;
    } cases[] = {
        {"body of 65536", 65536, 0},
        {"body of 65537", 65537, 0},
        {"dribble piece first", 70000, 0x3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 8 KiB frames reach the board in pieces; on a busy machine the next
        // piece may come later than the board's usual 50 ms quiet gap, and no
        // partial frame is sent on purpose here.
        Rig rig({"--start", "agent", "--grant", "8192", "--quiet-ms", "10000"});
        auto img = MakeImage("system", c.body, DKBIDENTIFIER);
        img->dribble = c.dribble;
        rig.mgr.DLDStatInit(*img);
        EXPECT_EQ(rig.mgr.DLDPreSync(*rig.port), 0);
        EXPECT_EQ(rig.mgr.TryDownloadForm(*rig.port, *img, DKBIDENTIFIER), 0);
        EXPECT_EQ(rig.mgr.GetDLDStat(*img)->dldstate, SharedDefs::gdldsuccess);
        EXPECT_EQ(rig.mgr.GetDLDStat(*img)->processize, kHead + c.body);
        ASSERT_TRUE(rig.board.WaitFor("image"));
        EXPECT_EQ(rig.board.Region("agent.DKBI.header"), HeaderOf(*img));
        EXPECT_EQ(rig.board.Region("agent.DKBI"), BodyOf(*img));
        EXPECT_TRUE(rig.board.Violations().empty()) << rig.ViolationText();
    }
}

TEST(SimBoardEndToEnd, EveryFaultEndsInARetryOrItsCode) {
    using namespace SharedDefs;
    const struct {
        const char* rule;
        bool agentFraming;
        std::vector<int> want; // accepted results
    } cases[] = {
        {"drop:data:2", false, {0}},
        {"delay:getversion:1:300", false, {0}},
        {"short:selimage:1:3", false, {0}},
        {"ids:getversion:1:4cb3", false, {0}},
        {"nack:verify:1:0x9a", false, {0}},
        {"reset:data:1", false, {0}},
        {"estab:preamble:1", false, {0}},
        {"badcrc:agent.data:2", true, {0}},
        {"nack:agent.datahead:1:0x9b", true, {0}},
        {"nack:verify:1:0x30", false, {NACK}},
        {"selid:selimage:1:0x12345678", false, {UnknownImageError}},
        {"grant:datahead:1:0", false, {RspDataLenErr}},
        {"reset:preamble:1", false, {DownloadBreakError}},
        {"drop:getversion:1+", false, {UartReadWriteTimeOutErr}},
        {"drop:preamble:1+", false, {Download::PreambleNoRspErr}},
        {"vanish:data:2", false, {LineExceptError}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::vector<std::string> options{"--fault", c.rule};
        if (c.agentFraming) options.insert(options.end(), {"--start", "agent"});
        Rig rig(options);
        rig.mgr.max_preamble_cnt = 2;
        auto img = c.agentFraming ? MakeImage("system", 3000, DKBIDENTIFIER) : MakeImage("agentboot", 3000, std::nullopt);
        rig.mgr.DLDStatInit(*img);
        const int got = c.agentFraming ? rig.mgr.TryDownloadForm(*rig.port, *img, DKBIDENTIFIER)
                                       : rig.mgr.TryDownload(*rig.port, *img, OBMIDENTIFIER);
        EXPECT_TRUE(std::ranges::find(c.want, got) != c.want.end()) << "result 0x" << std::hex << got;
        EXPECT_TRUE(rig.board.WaitFor("fault")) << "the rule fired";
        if (got == 0) {
            EXPECT_EQ(rig.board.Region(c.agentFraming ? "agent.DKBI" : "rom.body"), BodyOf(*img));
            EXPECT_TRUE(rig.board.Violations().empty()) << rig.ViolationText();
        } else {
            EXPECT_EQ(rig.mgr.GetDLDStat(*img)->dlderrval, got);
        }
    }
}

// The operator's break, asked for from another thread once the board plays
// its fault: during the establishment the board is told to disconnect (the
// host waits a short grace for its answer, no more); during the sync nothing
// more is sent. The board holds its answer until the break is asked for, so
// the break always lands inside the exchange.
TEST(SimBoardEndToEnd, OperatorBreakTakesTheBreakPath) {
    const struct {
        const char* rule;
        bool holds; // the break comes while the board holds, which then lets go
        const char* line;
        bool disconnect;
    } cases[] = {
        {"hold:data:1", true, "DLDEstablishProcess:Sending disconnect for test start", true},
        {"drop:preamble:1+", false, "Download->DLDIdleProcess DownloadBreak, ImageId=0x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Rig rig({"--fault", c.rule});
        auto agent = MakeImage("agentboot", 6000, std::nullopt);
        rig.mgr.DLDStatInit(*agent);
        SharedDefs::ResetUserBreak();
        std::thread operatorBreak([&] {
            if (!rig.board.WaitFor(c.holds ? "held" : "fault")) return;
            SharedDefs::RequestUserBreak();
            try {
                if (c.holds) rig.board.Release();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
        TestSupport::LogCapture logs;
        EXPECT_EQ(rig.mgr.TryDownload(*rig.port, *agent, OBMIDENTIFIER), SharedDefs::DownloadBreakError);
        operatorBreak.join();
        EXPECT_TRUE(logs.Contains(c.line));
        // The board may log the pair's second frame after the host is done.
        if (c.disconnect) {
            EXPECT_TRUE(rig.board.WaitFor("command", {{"cmd", "disconnect"}}));
        } else {
            EXPECT_TRUE(rig.board.Events("command").empty()) << "nothing sent after the sync";
        }
        EXPECT_TRUE(rig.board.Violations().empty()) << rig.ViolationText();
        SharedDefs::ResetUserBreak(); // the stop's command is over
    }
}
