// The two download entries on a scripted peer: how an image is cut into
// transactions, pauses, and the image's status through it.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "Download/ProtocolConsts.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;
using namespace SharedDefs;

namespace {

// Drives TryDownload, which sends an agent boot image in boot ROM framing, and TryDownloadForm,
// which sends a header transaction and then body pieces, against a scripted port. Every exchange
// is queued before the call. Each test then checks the return code, the record's state and
// processed size, the pauses added up on the manual clock, and the log lines. kGrant is the last
// argument of every scripted transaction.
constexpr std::uint32_t kGrant = 0x4000;
constexpr double kTail = 0.1; // wait for the rest of a boot ROM establishment answer

// The port is opened in the constructor body, after all members are built, so each test starts
// with an open port.
struct Line {
    Line() { port.Open(); }
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port{clock, "/dev/ttyFAKE0", 115200, Seconds(5)};
    FakeLine line;
    DLDManage mgr{line, clock};
    int State(const DldImage& img) { return mgr.GetDLDStat(img)->dldstate; }
    std::uint64_t Proc(const DldImage& img) { return mgr.GetDLDStat(img)->processize; }
};

// Queues one transaction that carries len bytes of the image starting at from, under identifier
// id.
void Piece(Line& l, const FakeImage& img, std::size_t from, std::size_t len, std::uint32_t id) {
    Transaction(l.port, true, img.data->data() + from, len, id, kGrant);
}

} // namespace

TEST(AgentDownload, HeaderAndBodyInBootRomFraming) {
    for (int detect : {0, 1}) {
        SCOPED_TRACE(detect);
        Line l;
        l.line.detect = detect;
        FakeImage agent("agentboot", 272, 5000);
        l.mgr.DLDStatInit(agent);
        SharedDefs::ParaArgs args;
        args.remap_dld_addr = 0x20000;
        l.mgr.SetDLDPara(args);
        const std::uint8_t* d = agent.data->data();
        // With boot detection configured the header goes without a sync.
        if (detect == 0) Sync(l.port, kRomWord);
        Ok(l.port, false, 0x50, 0, Le32(0));
        // The second answer carries the remap address set in args below.
        Ok(l.port, false, 0x51, 0, Le32(0x20000));
        Establish(l.port, false, d, 272, TIMIDENTIFIER, kGrant);
        Transaction(l.port, false, d + 272, 5000, OBMIDENTIFIER, kGrant);
        // Step starts at 1 here and the agent download must leave it at 0.
        l.port.step = 1;
        EXPECT_EQ(l.mgr.TryDownload(l.port, agent, 0x1234), 0);
        EXPECT_EQ(l.port.step, 0);
        EXPECT_EQ(l.State(agent), gdldsuccess);
        // 272 header bytes plus 5000 body bytes.
        EXPECT_EQ(l.Proc(agent), 5272u);
        // Each sync costs one tail wait, so there are two with detection off and one with it on.
        EXPECT_NEAR(l.clock.Now().count(), detect == 0 ? 2 * kTail : kTail, 1e-9);
        // Reported first as unknown, then by each version check (none configured).
        EXPECT_EQ(l.line.peerKinds, (std::vector<int>{0, 0, 0}));
    }
}

TEST(AgentDownload, FailingHeaderNeverStartsTheBody) {
    Line l;
    FakeImage agent("agentboot", 272, 5000);
    l.mgr.DLDStatInit(agent);
    Sync(l.port, kRomWord);
    // The peer answers command 0x20 with a failing response, so the call returns NACK before any
    // body is sent.
    Exchange(l.port, false, 0x20, 0, {}, RspFrame(false, 0x20, 0, 1, Le32(0x30)));
    EXPECT_EQ(l.mgr.TryDownload(l.port, agent, OBMIDENTIFIER), NACK);
    EXPECT_EQ(l.State(agent), gdldfail);
    EXPECT_EQ(l.mgr.GetDLDStat(agent)->dlderrval, NACK);
    EXPECT_EQ(l.Proc(agent), 0u);
}

TEST(ImageTransfer, BodyPiecesAtMost64KiB) {
    // Each body piece adds 0.15 s and a dribble adds 0.5 s: two pieces give 0.30, and dribble plus
    // three pieces give 0.5 + 0.45. lastOffset is where the last piece starts.
    const struct {
        const char* name;
        std::size_t body;
        std::uint64_t dribble;
        std::vector<std::size_t> pieces; // body pieces in order
        double pauses;
        std::size_t lastOffset; // shown by the last position line
    } cases[] = {
        {"65536: one final piece", 65536, 0, {65536}, 0.15, 272},
        {"65537: a full piece and one byte", 65537, 0, {65536, 1}, 0.30, 272 + 65536},
        {"dribble then full pieces", 70000, 0x1000, {0x1000, 65536, 70000 - 0x1000 - 65536}, 0.5 + 0.45,
         272 + 0x1000 + 65536},
        {"dribble covers the body", 3000, 3000, {3000}, 0.5 + 0.15, 272 + 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line l;
        FakeImage img("system", 272, c.body, "out/sys.bin");
        img.dribble = c.dribble;
        l.mgr.DLDStatInit(img);
        Piece(l, img, 0, 272, TIMIDENTIFIER);
        std::size_t off = 272;
        for (std::size_t n : c.pieces) {
            Piece(l, img, off, n, 0x5A5A);
            off += n;
        }
        TestSupport::LogCapture logs;
        EXPECT_EQ(l.mgr.TryDownloadForm(l.port, img, 0x5A5A), 0);
        // Unlike the agent entry, this one leaves step at 1.
        EXPECT_EQ(l.port.step, 1);
        EXPECT_EQ(l.State(img), gdldsuccess);
        EXPECT_EQ(l.Proc(img), 272 + c.body);
        EXPECT_NEAR(l.clock.Now().count(), c.pauses, 1e-9);
        EXPECT_TRUE(logs.Contains("{sys.bin-percent files transferred   100%}"));
        EXPECT_TRUE(logs.Contains("imginfo.size=" + std::to_string(272 + c.body) +
                                  ", RemainLen=0, Offset=" + std::to_string(c.lastOffset)));
    }
}

TEST(ImageTransfer, SizeErrorsMarkTheImageFailed) {
    {
        Line l;
        FakeImage img("system", 272, 0);
        l.mgr.DLDStatInit(img);
        // An empty body is refused before any exchange.
        EXPECT_EQ(l.mgr.TryDownloadForm(l.port, img, 1), ImageSizeErr);
        EXPECT_EQ(l.State(img), gdldfail);
        EXPECT_EQ(l.mgr.GetDLDStat(img)->dlderrval, ImageSizeErr);
    }
    {
        Line l;
        FakeImage img("system", 272, 100);
        // A dribble of 101 bytes is longer than the 100-byte body, so the call fails after the
        // header and keeps 272 processed.
        img.dribble = 101;
        l.mgr.DLDStatInit(img);
        Piece(l, img, 0, 272, TIMIDENTIFIER);
        TestSupport::LogCapture logs;
        EXPECT_EQ(l.mgr.TryDownloadForm(l.port, img, 1), ImageSizeErr);
        EXPECT_TRUE(logs.Contains("DldDribbleLen 101 large then RemainLen 100"));
        EXPECT_EQ(l.State(img), gdldfail);
        EXPECT_EQ(l.Proc(img), 272u);
    }
    {
        Line l;
        FakeImage agent("agentboot", 272, 0);
        l.mgr.DLDStatInit(agent);
        EXPECT_EQ(l.mgr.TryDownload(l.port, agent, OBMIDENTIFIER), ImageSizeErr);
        EXPECT_EQ(l.State(agent), gdldfail);
    }
}

TEST(ImageTransfer, FailureMidBodyKeepsWhatWasSent) {
    Line l;
    FakeImage img("system", 272, 70000);
    l.mgr.DLDStatInit(img);
    Piece(l, img, 0, 272, TIMIDENTIFIER);
    Piece(l, img, 272, 65536, 9);
    // The agent no longer answers the next piece's sync.
    for (int i = 0; i < 7 + 10; ++i) l.port.ExpectWrite(Cat(kAgentWord, kAgentWord));
    EXPECT_EQ(l.mgr.TryDownloadForm(l.port, img, 9), Download::PreambleNoRspErr);
    EXPECT_EQ(l.State(img), gdldfail);
    EXPECT_EQ(l.mgr.GetDLDStat(img)->dlderrval, Download::PreambleNoRspErr);
    // The header and the first full piece stay counted: 272 + 65536.
    EXPECT_EQ(l.Proc(img), 272u + 65536u);
}
