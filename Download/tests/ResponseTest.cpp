// Reply reception and validation.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolRsp.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;
using SharedDefs::Seconds;

namespace {

// readfixlen is how many fixed-part bytes were taken before RecvRsp stopped. dataPresent is
// whether Data was set.
struct RecvCase {
    const char* name;
    int step;
    Bytes arrives;
    int want;
    std::size_t readfixlen;
    bool dataPresent;
    std::vector<std::string> errorLines;
};

// Builds a cleared command with the given code and sequence, which RecvRsp and CheckRsp compare
// replies against.
ProtocolCmd Command(std::uint8_t code, std::uint8_t seq = 0) {
    ProtocolCmd cmd(kLine);
    cmd.Reset();
    cmd.Command = code;
    cmd.Sequence = seq;
    return cmd;
}

} // namespace

// The fixed part is six bytes. After four bytes the marker is checked, so the bare marker stops at
// readfixlen 4, while the marker plus two bytes is read as an ordinary fixed part.
TEST(Reception, ReadsTheFixedPartDataAndTrailer) {
    const Bytes ok6 = RspFrame(false, 0x21, 0, 0);
    // A length of 200 in the fixed part, followed by all 200 bytes, which must be read in full.
    const Bytes announce200 = Cat(Bytes{0x21, 0, 0xCD, 0x32, 0, 200}, Bytes(200, 0x77));
    const RecvCase cases[] = {
        {"nothing arrives", 0, {}, SharedDefs::UartReadWriteTimeOutErr, 0, false,
         {"Rsp.RecvRsp:", "MsgFix.__len__()=0, ->Cmd 0x21, "}},
        {"global-reset marker", 0, kGlobalReset, SharedDefs::DownloadBreakError, 4, false, {}},
        {"marker and two more bytes are a fixed part", 0, Cat(kGlobalReset, {0, 0}), 0, 6, true, {}},
        {"empty data, boot ROM", 0, ok6, 0, 6, true, {}},
        {"empty data, agent", 1, RspFrame(true, 0x21, 0, 0), 0, 6, true, {}},
        {"200 data bytes are read whole", 0, announce200, 0, 6, true, {}},
        {"short data", 0, Bytes{0x21, 0, 0xCD, 0x32, 0, 4, 1, 2}, SharedDefs::UartReadWriteTimeOutErr, 6, false,
         {"Rsp.RecvRsp:Msg", "MsgData.__len__()=2"}},
        {"trailer cut after 2 bytes", 1, Cat(ok6, {0xAA, 0xBB}), SharedDefs::UartReadWriteTimeOutErr, 6, false,
         {"Rsp.RecvRsp:", "FCSData.__len__()=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture logs;
        TestSupport::ManualClock clock;
        TestSupport::ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, Seconds(1));
        port.Open();
        port.step = c.step;
        if (!c.arrives.empty()) port.Reply(c.arrives);
        ProtocolRsp rsp(kLine);
        rsp.Reset();
        // Every case waits for a select-image reply. The read timeout of one second bounds each
        // missing piece.
        EXPECT_EQ(rsp.RecvRsp(port, Command(SelImageCmd)), c.want);
        EXPECT_EQ(rsp.readfixlen, c.readfixlen);
        EXPECT_EQ(rsp.Data.has_value(), c.dataPresent);
        // On success RspBytes must rebuild exactly the bytes that arrived. On any failure FCS
        // stays at its reset value 0.
        if (c.want == 0) {
            EXPECT_EQ(rsp.RspBytes(), c.arrives);
        } else {
            EXPECT_EQ(rsp.FCS, 0u);
        }
        const auto errors = logs.At(Journal::Level::Error);
        // The error lines must match in number, and each must end with the expected text in order.
        ASSERT_EQ(errors.size(), c.errorLines.size()) << logs.Text();
        for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_TRUE(errors[i].ends_with(c.errorLines[i])) << errors[i];
    }
}

namespace {

struct CheckCase {
    const char* name;
    bool agent;
    std::uint8_t command;
    std::uint8_t cmdSeq;
    Bytes reply;
    int want;
    std::uint32_t nackCode;
    const char* errorLine; // one error line expected, or none
};

// Damages the CRC-32 trailer of an agent reply.
Bytes BadCrc(Bytes f) {
    // XOR with 0xFF changes every bit of the last trailer byte, so the CRC-32 can no longer match.
    f.back() ^= 0xFF;
    return f;
}

} // namespace

// Data replies must carry the command's sequence plus one, wrapping 0xFF to 0x00. Other replies
// must carry the same sequence. A bad CRC is reported before a wrong command. A nack is reported
// before length checks, so a refused version with 4 bytes is a nack, not a length error.
// Get-version and select need exactly 12 and 4 data bytes, and data header and memory read need at
// least 4. A nack carries a 4-byte code or none at all.
TEST(Validation, ChecksInOrderAndReportsTheFirstFailure) {
    using namespace SharedDefs;
    const CheckCase cases[] = {
        {"data 5 answered 6", false, 0x32, 5, RspFrame(false, 0x32, 6, 0), 0, 0, nullptr},
        {"data 5 answered 5", false, 0x32, 5, RspFrame(false, 0x32, 5, 0), SequenceCheckError, 0,
         "DownloadDataCmd: self.Sequence=0x5, Cmd.Sequence=0x5"},
        {"data ff answered 00", false, 0x32, 0xFF, RspFrame(false, 0x32, 0, 0), 0, 0, nullptr},
        {"data ff answered ff", false, 0x32, 0xFF, RspFrame(false, 0x32, 0xFF, 0), SequenceCheckError, 0,
         "DownloadDataCmd: self.Sequence=0xff, Cmd.Sequence=0xff"},
        {"select answered with sequence 1", false, 0x21, 0, RspFrame(false, 0x21, 1, 0, Le32(1)),
         SequenceCheckError, 0, "Cmd.Command=0x21 self.Sequence=0x1, Cmd.Sequence=0x0"},
        {"bad crc outranks a wrong command", true, 0x21, 0, BadCrc(RspFrame(true, 0x22, 0, 0)), CrcCheckError, 0,
         nullptr},
        {"wrong command", false, 0x21, 0, RspFrame(false, 0x22, 0, 0), CommandMissMatchErr, 0,
         "CheckRsp Fail:self.Command=0x22 Cmd.Command=0x21"},
        {"loader ids to get version", false, 0x20, 0, RspFrame(false, 0x20, 0, 0, kVersion12, 0x4C, 0xB3),
         CommandIDError, 0, nullptr},
        {"nack with code", false, 0x22, 0, RspFrame(false, 0x22, 0, 1, Le32(0x9A)), 1, 0x9A,
         "CheckRsp: Status is Nack"},
        {"nack without code", false, 0x22, 0, RspFrame(false, 0x22, 0, 1), 1, 0, "CheckRsp: Status is Nack"},
        {"nack with 13 data bytes", false, 0x22, 0, RspFrame(false, 0x22, 0, 1, Bytes(13, 0)), RspDataLenErr, 0,
         nullptr},
        {"version with 11 bytes", false, 0x20, 0, RspFrame(false, 0x20, 0, 0, Bytes(11, 0)), RspDataLenErr, 0,
         "GetVersionCmd: self.Lenth=0xb, not match len 0x0c"},
        {"refused version with 4 bytes", false, 0x20, 0, RspFrame(false, 0x20, 0, 1, Le32(7)), 1, 7,
         "CheckRsp: Status is Nack"},
        {"select with 3 bytes", false, 0x21, 0, RspFrame(false, 0x21, 0, 0, Bytes(3, 0)), RspDataLenErr, 0,
         "SelImageCmd: self.Lenth=0x3, not match len 0x04"},
        {"verify accepted with status 2", false, 0x22, 0, RspFrame(false, 0x22, 0, 2), 0, 0, nullptr},
        {"data header granting with 3 bytes", true, 0x31, 0, RspFrame(true, 0x31, 0, 0, Bytes(3, 0)),
         RspDataLenErr, 0, "Cmd.Command=0x31: self.Lenth=0x3, less than len 0x04"},
        {"memory read with no data", false, 0x52, 0, RspFrame(false, 0x52, 0, 0), RspDataLenErr, 0,
         "Cmd.Command=0x52: self.Lenth=0x0, less than len 0x04"},
        {"data header with a grant", true, 0x31, 0, RspFrame(true, 0x31, 0, 0, Le32(0x1000)), 0, 0, nullptr},
    };
    TestSupport::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture logs;
        TestSupport::ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, Seconds(1));
        port.Open();
        port.step = c.agent ? 1 : 0;
        port.Reply(c.reply);
        ProtocolRsp rsp(kLine);
        rsp.Reset();
        const ProtocolCmd cmd = Command(c.command, c.cmdSeq);
        // Reception must succeed first, so only CheckRsp decides the result below.
        ASSERT_EQ(rsp.RecvRsp(port, cmd), 0);
        EXPECT_EQ(rsp.CheckRsp(cmd), c.want);
        EXPECT_EQ(rsp.NackErrorCode, c.nackCode);
        if (c.errorLine) {
            EXPECT_TRUE(logs.Contains(c.errorLine)) << logs.Text();
        }
        // A wrong identity is returned as CommandIDError without any error line, like a success,
        // so the retry path stays quiet.
        if (c.want == 0 || c.want == SharedDefs::CommandIDError) {
            EXPECT_TRUE(logs.At(Journal::Level::Error).empty());
        }
    }
}

// CheckDoneCmdRsp accepts the loader pair even with status 1, rejects the usual identity pair, and
// reports a mismatched command before the identity.
TEST(Validation, DoneAnswerInTheLoaderIdentity) {
    const ProtocolCmd done = Command(DoneCmd);
    ProtocolRsp rsp(kLine);
    rsp.Reset();
    rsp.Command = DoneCmd;
    rsp.Status = 1;
    rsp.CID = LPCCIDV;
    rsp.NCID = LPCNCIDV;
    EXPECT_EQ(rsp.CheckDoneCmdRsp(done), 0);
    rsp.CID = CIDV;
    rsp.NCID = NCIDV;
    EXPECT_EQ(rsp.CheckDoneCmdRsp(done), SharedDefs::CommandIDError);
    rsp.Command = VerifyImageCmd;
    EXPECT_EQ(rsp.CheckDoneCmdRsp(done), SharedDefs::CommandMissMatchErr);
}
