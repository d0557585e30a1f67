// The byte examples: command frames in both framings, their check values,
// the fault-injection frames, the header dump, the global-reset marker and
// the byte rendering. The CRC-8 and length word values are SharedDefs'
// (FrameCrcTest); here they are seen inside whole frames.
#include <gtest/gtest.h>

#include <optional>

#include "DldTestKit.h"
#include "Download/FrameChecks.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/TraceSwitches.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/PortBases.h"

using namespace Download;
using DldTest::Bytes;

namespace {

// Test protocol on for the scope: frames in agent framing get damaged.
struct FaultInjection {
    explicit FaultInjection(bool on) {
        SharedDefs::ParaArgs args;
        args.test_protocol = on ? std::string(SharedDefs::TestProtocolMagic) : "";
        SetTraceInfo(args);
    }
    ~FaultInjection() { SetTraceInfo(SharedDefs::ParaArgs{}); }
};

struct FrameCase {
    const char* name;
    std::uint8_t command;
    std::uint8_t sequence;
    std::optional<Bytes> data;
    int step;
    bool faults;
    int errCount;
    Bytes wire;
    std::optional<std::uint32_t> fcs;
};

} // namespace

// Each case builds one frame from a cleared command and compares the whole encoding. Step 0 is the
// boot ROM framing and step 1 the agent framing, which appends a four-byte trailer. In boot ROM
// framing the expected check values are plain byte sums of the frame: 0x20+0xCD+0x32 = 0x11F for
// get-version, and 0x32+0xCD+0x32+0x04+1+2+3+4 = 0x13F for the data frame, which alone carries
// that sum on the wire as 3F 01 00 00.
TEST(FrameBytes, CommandFramesInBothFramings) {
    // Four data bytes give a length word of 4. In agent framing that turns the byte after the
    // length from 0 into 0x9E.
    const Bytes four{0x01, 0x02, 0x03, 0x04};
    const Bytes remain{0x45, 0x23, 0x01, 0x00};
    // The faults rows cover ErrCount 0 to 3. At 0 the byte 0xCD becomes 0xFF, at 1 byte 7 becomes
    // 0xAA and the frame shrinks to 12 bytes, at 2 the trailer becomes CC DD EE FF, and at 3 the
    // frame matches the sound "data, agent" row byte for byte.
    const FrameCase cases[] = {
        {"version, boot ROM", 0x20, 0, std::nullopt, 0, false, 0, {0x20, 0x00, 0xCD, 0x32, 0, 0, 0, 0}, 0x11F},
        {"version, agent", 0x20, 0, std::nullopt, 1, false, 0,
         {0x20, 0x00, 0xCD, 0x32, 0, 0, 0, 0, 0xB3, 0x5B, 0xC3, 0xEA}, 0xEAC35BB3},
        {"data header, boot ROM", 0x31, 0, remain, 0, false, 0,
         {0x31, 0x00, 0xCD, 0x32, 0x04, 0, 0, 0, 0x45, 0x23, 0x01, 0x00}, std::nullopt},
        {"data header, agent", 0x31, 0, remain, 1, false, 0,
         {0x31, 0x00, 0xCD, 0x32, 0x04, 0, 0, 0x9E, 0x45, 0x23, 0x01, 0x00, 0x4C, 0xBE, 0x4F, 0x72}, std::nullopt},
        {"data, boot ROM checksum", 0x32, 0, four, 0, false, 0,
         {0x32, 0x00, 0xCD, 0x32, 0x04, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x01, 0x00, 0x00}, 0x13F},
        {"data, agent", 0x32, 5, four, 1, false, 0,
         {0x32, 0x05, 0xCD, 0x32, 0x04, 0, 0, 0x9E, 0x01, 0x02, 0x03, 0x04, 0xD8, 0x85, 0x24, 0x6C}, std::nullopt},
        {"done, agent", 0x3A, 0, std::nullopt, 1, false, 0,
         {0x3A, 0x00, 0xCD, 0x32, 0, 0, 0, 0, 0x50, 0x76, 0xB8, 0x07}, std::nullopt},
        {"faults: id byte", 0x32, 5, four, 1, true, 0,
         {0x32, 0x05, 0xFF, 0x32, 0x04, 0, 0, 0x9E, 0x01, 0x02, 0x03, 0x04, 0xDD, 0xD7, 0x22, 0x00}, std::nullopt},
        {"faults: length crc", 0x32, 5, four, 1, true, 1,
         {0x32, 0x05, 0xCD, 0x32, 0x04, 0, 0, 0xAA, 0x15, 0xD5, 0x07, 0x09}, std::nullopt},
        {"faults: frame crc", 0x32, 5, four, 1, true, 2,
         {0x32, 0x05, 0xCD, 0x32, 0x04, 0, 0, 0x9E, 0x01, 0x02, 0x03, 0x04, 0xCC, 0xDD, 0xEE, 0xFF}, 0xFFEEDDCC},
        {"faults: fourth attempt sound", 0x32, 5, four, 1, true, 3,
         {0x32, 0x05, 0xCD, 0x32, 0x04, 0, 0, 0x9E, 0x01, 0x02, 0x03, 0x04, 0xD8, 0x85, 0x24, 0x6C}, std::nullopt},
        {"faults: only data frames get a bad crc", 0x31, 0, remain, 1, true, 2,
         {0x31, 0x00, 0xCD, 0x32, 0x04, 0, 0, 0x9E, 0x45, 0x23, 0x01, 0x00, 0x4C, 0xBE, 0x4F, 0x72}, std::nullopt},
        {"faults: never in boot ROM framing", 0x32, 0, four, 0, true, 0,
         {0x32, 0x00, 0xCD, 0x32, 0x04, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x01, 0x00, 0x00}, std::nullopt},
    };
    // The log capture, clock and port are shared across all cases, so each case must set the
    // port's step itself.
    TestSupport::LogCapture logs;
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard sits inside the loop, so every case starts and ends with the test protocol in
        // the state its row asks for.
        FaultInjection faults(c.faults);
        // Reset clears whatever the constructor left, so only the fields set below shape the
        // frame.
        ProtocolCmd cmd("");
        cmd.Reset();
        cmd.Command = c.command;
        cmd.Sequence = c.sequence;
        cmd.Data = c.data;
        // The length word follows the data size and is 0 when the row has no data.
        cmd.Lenth = c.data ? static_cast<std::uint32_t>(c.data->size()) : 0;
        cmd.ErrCount = c.errCount;
        cmd.step = c.step;
        // The port gets the same step as the command, so both agree on the framing for this case.
        port.step = c.step;
        EXPECT_EQ(cmd.CmdBytes(port), c.wire);
        // Only some rows give an expected FCS. In the others the check value is seen only through
        // the wire bytes.
        if (c.fcs) {
            EXPECT_EQ(cmd.FCS, *c.fcs);
        }
        // A second encoding must give the same bytes. So CmdBytes must not advance any fault or
        // sequence state, even while fault injection is on.
        EXPECT_EQ(cmd.CmdBytes(port), c.wire) << "encoding is repeatable";
    }
}

// CmdBytesFix gives only the eight-byte fixed part. The byte after the length word stays 0 here,
// and the four data bytes are left out.
TEST(FrameBytes, HeaderDumpShowsThePlainLength) {
    ProtocolCmd cmd("");
    cmd.Reset();
    cmd.Command = DataHeadCmd;
    cmd.Lenth = 4;
    cmd.Data = Bytes{0x45, 0x23, 0x01, 0x00};
    EXPECT_EQ(cmd.CmdBytesFix(), (Bytes{0x31, 0x00, 0xCD, 0x32, 0x04, 0x00, 0x00, 0x00}));
}

// A boot ROM data frame needs its data to form the byte-sum trailer. With Data left unset after
// Reset, encoding throws instead of sending a frame.
TEST(FrameBytes, BootRomDataFrameWithoutDataIsRefused) {
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port(clock);
    ProtocolCmd cmd("");
    cmd.Reset();
    cmd.Command = DownloadDataCmd;
    EXPECT_THROW(cmd.CmdBytes(port), std::invalid_argument);
}

// UpdateSequece gives non-data commands sequence 0 whatever the download counter holds. Data
// commands take the download counter.
TEST(FrameBytes, DataFramesTakeTheDataCounterWhichWraps) {
    ProtocolInfo info("");
    ProtocolCmd cmd("");
    cmd.Reset();
    cmd.Command = GetVersionCmd;
    info.CurDownCmdSequence = 9;
    cmd.UpdateSequece(info);
    EXPECT_EQ(cmd.Sequence, 0);
    cmd.Command = DownloadDataCmd;
    info.CurDownCmdSequence = 255;
    // Stepping past 255 gives sequence 0 in either case: a wrapped 8-bit counter, or 256 truncated
    // into the byte-wide Sequence.
    ++info.CurDownCmdSequence;
    cmd.UpdateSequece(info);
    EXPECT_EQ(cmd.Sequence, 0);
}

// Only the exact four-byte marker counts. A prefix, a longer buffer, the reversed bytes and an
// empty buffer all return 0.
TEST(FrameBytes, GlobalResetMarkerIsTheWholeDataOnly) {
    TestSupport::LogCapture logs;
    const struct {
        Bytes data;
        int want;
    } cases[] = {
        {{0x2B, 0x02, 0xD3, 0xEE}, 1},       {{0x2B, 0x02, 0xD3}, 0}, {{0x2B, 0x02, 0xD3, 0xEE, 0x00}, 0},
        {{0xEE, 0xD3, 0x02, 0x2B}, 0},       {{}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsGlobalReset(DldTest::kLine, c.data), c.want) << trans(c.data);
    // Only the one match writes a "GlobalReset" line, so a miss leaves no trace in the log.
    EXPECT_EQ(logs.Count("GlobalReset"), 1);
}

TEST(FrameBytes, PackedSendWritesFlushed64BytePieces) {
    // On the chip's ROM USB serial port a 150-byte frame goes as 64, 64, 22,
    // each drained before the next.
    struct PieceRecorder : TestSupport::StubPort {
        PieceRecorder() : StubPort("rec") {}
        std::vector<std::uint8_t> Read(std::size_t) override { return {}; }
        std::size_t Write(std::span<const std::uint8_t> d) override {
            pieces.push_back(static_cast<int>(d.size()));
            return d.size();
        }
        // A drain is recorded as -1, so the expected list shows each drain after its write.
        void Drain() override { pieces.push_back(-1); }
        std::vector<int> pieces;
    };
    PieceRecorder port;
    // With this flag set, Send splits a frame into 64-byte writes and drains after each one.
    port.rom_vcom_flag = 1;
    ProtocolCmd cmd("");
    cmd.Reset();
    cmd.Command = DoneCmd;
    // DoneCmd in boot ROM framing has no trailer, so 8 header bytes plus 142 data bytes make the
    // 150 bytes split 64, 64, 22.
    cmd.Data = Bytes(142, 0x5A);
    cmd.Lenth = 142;
    cmd.Send(port);
    EXPECT_EQ(port.pieces, (std::vector<int>{64, -1, 64, -1, 22, -1}));
    port.pieces.clear();
    // The piece count follows the 56 data bytes, not the stale Lenth of 142: 8 + 56 = 64 gives
    // exactly one write and one drain.
    cmd.Data = Bytes(56, 0x5A);
    cmd.Send(port);
    EXPECT_EQ(port.pieces, (std::vector<int>{64, -1}));
}

// Each byte gives two zero-padded lowercase digits with no separator, and an empty buffer gives an
// empty string.
TEST(FrameBytes, TransIsPlainLowercaseHex) {
    EXPECT_EQ(trans(Bytes{0x20, 0x00, 0xCD, 0x32}), "2000cd32");
    EXPECT_EQ(trans(Bytes{0x0A}), "0a");
    EXPECT_EQ(trans(Bytes{}), "");
}
