// The preamble syncs: words, attempt limits, answers, the caller's timeout.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;
using SharedDefs::Seconds;

namespace {

// The port's five-second read timeout is the caller's value, which each sync must put back before
// it returns.
struct Syncer {
    explicit Syncer(int step) {
        port.Open();
        port.step = step;
    }
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port{clock, "/dev/ttyFAKE0", 115200, Seconds(5)};
    FakeLine line;
    DLDManage mgr{line, clock};
};

// Picks DLDIdleProcess or DLDPreSync as the call under test.
enum class Which { Idle, Pre };

struct SyncCase {
    const char* name;
    Which which;
    int step;
    // Copied into the manager's max_preamble_cnt. For the idle sync the number of attempts is one
    // more than this.
    std::int64_t maxPreamble;
    std::vector<Bytes> answers; // one per attempt; empty: silence
    int want;
    double elapsed;
    const char* line; // a line the call must write, or null
};

} // namespace

// Each attempt costs 0.5 s unless it succeeds. A silent idle sync with a limit of 16 runs 17
// attempts, 8.5 s, while the pre-sync stops after 7, 3.5 s, whatever the limit. A boot ROM echo
// adds 0.1 s before success, and a global reset ends at once with DownloadBreakError.
TEST(PreambleSync, WordsAttemptsAndAnswers) {
    using namespace SharedDefs;
    const Bytes silence{};
    // An echo of the boot ROM word is no answer to the agent's sync.
    const SyncCase cases[] = {
        {"idle sync, boot ROM word", Which::Idle, 0, 16, {kRomWord}, 0, 0.1, nullptr},
        {"idle sync, agent word", Which::Idle, 1, 16, {kAgentWord}, 0, 0, nullptr},
        {"pre-sync refuses the boot ROM echo", Which::Pre, 1, 16, {kRomWord, kAgentWord}, 0, 0,
         "DLDPreSync Preamble Received Rsp err:00d3022b "},
        {"pre-sync: silent peer, 7 attempts", Which::Pre, 1, 16, std::vector<Bytes>(7, silence), Download::PreambleNoRspErr,
         3.5, nullptr},
        {"idle sync: silent peer, 17 attempts", Which::Idle, 1, 16, std::vector<Bytes>(17, silence),
         Download::PreambleNoRspErr, 8.5, nullptr},
        {"max_preamble_cnt 0 allows one attempt", Which::Idle, 1, 0, {silence}, Download::PreambleNoRspErr, 0.5, nullptr},
        {"global reset ends at once", Which::Idle, 0, 16, {kGlobalReset}, DownloadBreakError, 0,
         "Peamble Sync break"},
        {"pre-sync global reset", Which::Pre, 1, 16, {kGlobalReset}, DownloadBreakError, 0, "DLDPreSync break"},
        {"three bytes are a failed attempt", Which::Idle, 1, 16, {{0xAA, 0xD3, 0x02}, kAgentWord}, 0, 0.5,
         "Preamble Received Rsp ,  Len 3 <4  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture logs;
        Syncer s(c.step);
        s.mgr.max_preamble_cnt = c.maxPreamble;
        // The pre-sync always sends the agent word. The idle sync sends the boot ROM word only at
        // step 0.
        const Bytes& word = c.which == Which::Pre || c.step != 0 ? kAgentWord : kRomWord;
        for (const auto& answer : c.answers) {
            // Every attempt writes the word twice in a single write.
            s.port.ExpectWrite(Cat(word, word));
            if (!answer.empty()) s.port.Reply(answer);
        }
        EXPECT_EQ(c.which == Which::Idle ? s.mgr.DLDIdleProcess(s.port) : s.mgr.DLDPreSync(s.port), c.want);
        EXPECT_NEAR(s.clock.Now().count(), c.elapsed, 1e-9);
        // The read timeout must be back at its old value after success, failure and break alike.
        EXPECT_EQ(s.port.GetTimeout(), Seconds(5)) << "the caller's read timeout is back";
        if (c.line) {
            EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
        }
    }
}

TEST(PreambleSync, BootRomEstablishmentAnswerNeverRacesTheNextReply) {
    // A boot ROM already in its download protocol answers with the 10-byte
    // establishment answer; its last six bytes must be gone before the next
    // command's reply is read, even when they trickle in after the echo.
    Syncer s(0);
    // The six trailing bytes arrive 0.05 s after the echo, so a single read of the echo would
    // leave them queued.
    s.port.ExpectWrite(Cat(kRomWord, kRomWord)).Reply(kRomWord).ReplyAt(Seconds(0.05), {0x01, 0x04, 0x81, 0x00, 0x00, 0x00});
    s.port.ExpectWrite(CmdFrame(false, 0x20, 0)).Reply(RspFrame(false, 0x20, 0, 0, kVersion12));
    EXPECT_EQ(s.mgr.DLDIdleProcess(s.port), 0);
    ProtocolCmd cmd(kLine, s.clock);
    ProtocolRsp rsp(kLine);
    ProtocolInfo info(kLine);
    cmd.Reset();
    rsp.Reset();
    info.Reset();
    cmd.Command = GetVersionCmd;
    // If the trailing bytes were still queued, they would be read as the start of the version
    // reply, and the version check would fail.
    EXPECT_EQ(s.mgr.MsgProcess(s.port, cmd, rsp, info), 0);
    EXPECT_EQ(info.Version, kVersion12);
}

// The probe sends the boot ROM word even though the port starts at step 1, and it leaves the port
// at step 0 after the answer.
TEST(PreambleSync, DetectTrySyncProbesInBootRomFraming) {
    Syncer s(1);
    s.port.ExpectWrite(Cat(kRomWord, kRomWord)).Reply(kRomWord);
    EXPECT_EQ(s.mgr.DetectTrySync(s.port), 0);
    EXPECT_EQ(s.port.step, 0);
}
