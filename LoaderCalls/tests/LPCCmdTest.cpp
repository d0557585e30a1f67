// The loader command frame: bytes on the wire, identity pair choice, the
// test mode's damaged attempts, and what a send writes and traces.
#include "LoaderCalls/LPCCmd.h"

#include <gtest/gtest.h>

#include "LoaderCalls/LPCInfo.h"
#include "LoaderCalls/LpcConsts.h"
#include "LpcFixture.h"
#include "SharedDefs/CellWriter.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"
#include "TestSupport/ScriptedPort.h"

using namespace LoaderCalls;
using namespace LoaderCalls::Testing;
using SharedDefs::Bytes;

namespace {

// Builds frames against the fixture's owner, whose switches decide which identity pair SetCommand
// picks.
class LPCCmdTest : public LpcTest {
protected:
    LPCCmd Frame(std::uint8_t command, std::uint8_t seq, std::optional<Bytes> data) {
        LPCCmd cmd(owner);
        cmd.Reset();
        cmd.SetCommand(command);
        cmd.Sequence = seq;
        // The length is taken from the data here. CmdBytes encodes Lenth itself, so a later change
        // to Lenth is what goes on the wire.
        cmd.Lenth = data ? data->size() : 0;
        cmd.Data = std::move(data);
        return cmd;
    }
};

const Bytes kData8{1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

// A frame is the command, the sequence, CID 0x4C, NCID 0xB3, a 24-bit length lowest byte first,
// byte 7, the data, and a 4-byte CRC lowest byte first. With no data it is 12 bytes, and byte 7 is
// 0.
TEST_F(LPCCmdTest, WorkedFrames) {
    struct Case {
        std::uint8_t command, seq;
        std::optional<Bytes> data;
        Bytes wire;
    };
    const Case cases[] = {
        {0x21, 0x05, kData8,
         {0x21, 0x05, 0x4C, 0xB3, 0x08, 0x00, 0x00, 0x25, 1, 2, 3, 4, 5, 6, 7, 8, 0x4A, 0xFC, 0x1A, 0x4B}},
        {0x44, 0x00, std::nullopt, {0x44, 0x00, 0x4C, 0xB3, 0x00, 0x00, 0x00, 0x00, 0xAD, 0xAB, 0x08, 0xE7}},
        // An empty data string is the same frame as none.
        {0x44, 0x00, Bytes{}, {0x44, 0x00, 0x4C, 0xB3, 0x00, 0x00, 0x00, 0x00, 0xAD, 0xAB, 0x08, 0xE7}},
    };
    for (const Case& c : cases) {
        LPCCmd cmd = Frame(c.command, c.seq, c.data);
        const Bytes wire = cmd.CmdBytes();
        EXPECT_EQ(wire, c.wire);
        // CmdBytes stores in FCS the same CRC it writes into the last four bytes.
        EXPECT_EQ(cmd.FCS, SharedDefs::getint32(std::span(wire).last(4)));
        EXPECT_EQ(cmd.CmdBytes(), wire) << "encoding twice gives the same bytes";
    }
}

TEST_F(LPCCmdTest, LengthBeyond24BitsIsRefusedNotCut) {
    LPCCmd cmd = Frame(0x22, 0, Bytes{1, 2, 3, 4, 5});
    cmd.Lenth = (1u << 24) + 5;
    // A length of 2^24 + 5 does not fit 24 bits, so encoding throws instead of keeping only the
    // low bytes.
    EXPECT_THROW(cmd.CmdBytes(), SharedDefs::CellRangeError);
    // CmdBytesFix does not refuse: its bytes 4 to 7 here read 05 00 00 01.
    EXPECT_EQ(cmd.CmdBytesFix(), (Bytes{0x22, 0, 0x4C, 0xB3, 0x05, 0x00, 0x00, 0x01}));
    // No write is scripted, so Send must throw before anything reaches the port.
    TestSupport::ScriptedPort port(owner.clock); // expects no write
    port.Open();
    EXPECT_THROW(cmd.Send(port), SharedDefs::CellRangeError);

    // 0xFFFFFF is the largest length that fits, and it goes out as FF FF FF.
    cmd.Lenth = 0xFFFFFF; // the largest that fits
    const Bytes wire = cmd.CmdBytes();
    EXPECT_EQ(Bytes(wire.begin() + 4, wire.begin() + 7), (Bytes{0xFF, 0xFF, 0xFF}));
}

// ErrCount selects the attempt. Attempt 0 sets the CID to 0xFF and computes a new CRC. Attempt 1
// drops the data, sets byte 7 to 0xAA and sends 12 bytes. Attempt 2 replaces the CRC with CC DD EE
// FF. Attempts 3 and later are intact. Each damaged attempt logs exactly one error line.
TEST_F(LPCCmdTest, TestModeDamagesTheFirstThreeAttempts) {
    Trace().SetTestProtocol(std::string(SharedDefs::TestProtocolMagic));
    struct Case {
        std::optional<Bytes> data;
        int attempt;
        Bytes wire;
        const char* line; // error line of the hook, or nullptr
    };
    const Bytes intact{0x21, 0x05, 0x4C, 0xB3, 0x08, 0x00, 0x00, 0x25, 1, 2, 3, 4, 5, 6, 7, 8, 0x4A, 0xFC, 0x1A, 0x4B};
    const Case cases[] = {
        {kData8, 0, {0x21, 0x05, 0xFF, 0xB3, 0x08, 0, 0, 0x25, 1, 2, 3, 4, 5, 6, 7, 8, 0xC7, 0x72, 0xDE, 0x1F},
         "Cmd.CmdBytes test 1,  cmd id error now."},
        {kData8, 1, {0x21, 0x05, 0x4C, 0xB3, 0x08, 0, 0, 0xAA, 0x3A, 0x02, 0x8F, 0xE8},
         "Cmd.CmdBytes test 2, len crc error now."},
        {kData8, 2, {0x21, 0x05, 0x4C, 0xB3, 0x08, 0, 0, 0x25, 1, 2, 3, 4, 5, 6, 7, 8, 0xCC, 0xDD, 0xEE, 0xFF},
         "Cmd.CmdBytes test 3, crc error now."},
        {kData8, 3, intact, nullptr},
        {kData8, 4, intact, nullptr},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        LPCCmd cmd = Frame(0x21, 0x05, c.data);
        cmd.ErrCount = c.attempt;
        EXPECT_EQ(cmd.CmdBytes(), c.wire) << "attempt " << c.attempt;
        EXPECT_EQ(log.At(Journal::Level::Error).size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(log.Count(c.line), 1);
        }
    }

    // Without data, attempt 1 is still 12 bytes, its CRC over the 8 header
    // bytes with byte 7 counted as zero.
    LPCCmd bare = Frame(0x44, 0, std::nullopt);
    bare.ErrCount = 1;
    Bytes header{0x44, 0x00, 0x4C, 0xB3, 0, 0, 0, 0xAA};
    Bytes expect = header;
    // The CRC of attempt 1 covers the 8 header bytes, and it equals crc32 with byte 7 counted as
    // zero rather than 0xAA.
    SharedDefs::PutLe32(expect, SharedDefs::CalCrcWithOutCrc8(header));
    EXPECT_EQ(bare.CmdBytes(), expect);
    EXPECT_EQ(SharedDefs::CalCrcWithOutCrc8(header), SharedDefs::crc32(Bytes{0x44, 0x00, 0x4C, 0xB3, 0, 0, 0, 0}));

    // A CID already 0xFF stays, and the hook still says so.
    LPCCmd ff = Frame(0x44, 0, std::nullopt);
    ff.CID = 0xFF;
    TestSupport::LogCapture log;
    // A CID that is already 0xFF is unchanged on the wire, but the attempt-0 line is still logged.
    EXPECT_EQ(ff.CmdBytes()[2], 0xFF);
    EXPECT_EQ(log.Count("Cmd.CmdBytes test 1,  cmd id error now."), 1);

    // Every encoding runs the hooks: with the frame traced, one send of a
    // damaged attempt tells its test more than once.
    Trace().TraceCmdFlag = 1;
    Trace().TraceSendData = 1;
    TestSupport::ScriptedPort port(owner.clock);
    port.Open();
    LPCCmd traced = Frame(0x21, 0x05, kData8);
    traced.ErrCount = 0;
    port.ExpectWrite(cases[0].wire);
    log.clear();
    traced.Send(port);
    EXPECT_GT(log.Count("Cmd.CmdBytes test 1,  cmd id error now."), 1);
    // The switches are process-wide, so they are turned back off to keep later tests unaffected.
    Trace().TraceCmdFlag = 0;
    Trace().TraceSendData = 0;

    // After attempt 2 the damaged CRC is what DumpFix shows.
    Trace().TraceMsgEnable = 1;
    LPCCmd third = Frame(0x21, 0x05, kData8);
    third.ErrCount = 2;
    third.CmdBytes();
    log.clear();
    third.DumpFix();
    EXPECT_TRUE(log.Contains("Crc:0xffeeddcc"));
}

TEST_F(LPCCmdTest, OnlyTheMagicTextDamagesFrames) {
    // Empty, zero, a longer text and a text in another case all fail to match the magic text, so
    // CID 0x4C stays and no error is logged.
    for (const char* text : {"", "0", "qa_fire2", "QA_FIRE"}) {
        Trace().SetTestProtocol(text);
        TestSupport::LogCapture log;
        LPCCmd cmd = Frame(0x21, 0x05, kData8);
        cmd.ErrCount = 0;
        EXPECT_EQ(cmd.CmdBytes()[2], 0x4C) << text;
        EXPECT_TRUE(log.At(Journal::Level::Error).empty());
    }
}

// The fields are owner.cfgSup, the negotiation success flag and the mode. With cfgSup 0 the
// original pair is used. With cfgSup 1, command 0x21 is refused before negotiation succeeds and
// gets the secure pair 0x12/0x34 only when the mode is 1. Command 0xDC always keeps the original
// pair. Command 0x00 fails before any owner query. owner.asked records the queries made, in order.
TEST_F(LPCCmdTest, IdentityPairFollowsTheLinesSecureState) {
    struct Case {
        int cfg, nego, md;
        std::uint8_t command;
        int result;
        std::uint8_t cid, ncid;
        int choice;
        const char* asked;
    };
    const int Org = LPCCmd::RealCIDSettedTypeOrg, Sec = LPCCmd::RealCIDSettedTypeSec,
              None = LPCCmd::RealCIDSettedTypeNone;
    const Case cases[] = {
        {0, 1, 1, 0x21, 0, 0x4C, 0xB3, Org, "C"},
        {0, 0, 0, 0xDC, 0, 0x4C, 0xB3, Org, "C"},
        {1, 0, 1, 0xDC, 0, 0x4C, 0xB3, Org, "CN"},
        {1, 0, 1, 0x21, SharedDefs::LPCmdNotNegotitatedErr, 0x4C, 0xB3, None, "CN"},
        {1, 1, 1, 0xDC, 0, 0x4C, 0xB3, Org, "CN"},
        {1, 1, 1, 0x21, 0, 0x12, 0x34, Sec, "CNM"},
        {1, 1, 0, 0x21, 0, 0x4C, 0xB3, Org, "CNM"},
        {1, 1, 1, 0x00, SharedDefs::CommandMissMatchErr, 0x4C, 0xB3, None, ""},
    };
    for (const Case& c : cases) {
        owner.cfgSup = c.cfg;
        owner.negoSuc = c.nego;
        owner.secMd = c.md;
        owner.asked.clear();
        LPCCmd cmd(owner);
        cmd.Reset();
        // A frame fresh from Reset has no pair chosen yet.
        EXPECT_EQ(cmd.ChkRealCIDSetted(), 0);
        cmd.Command = c.command;
        TestSupport::LogCapture log;
        EXPECT_EQ(cmd.SetRealCID(), c.result) << int(c.command) << " cfg " << c.cfg;
        EXPECT_EQ(cmd.GetSettedCID(), c.cid);
        EXPECT_EQ(cmd.GetSettedNCID(), c.ncid);
        EXPECT_EQ(cmd.RealCIDSettedCur, c.choice);
        EXPECT_EQ(owner.asked, c.asked);
        // Every nonzero result is paired with exactly one error line.
        EXPECT_EQ(log.At(Journal::Level::Error).size(), c.result ? 1u : 0u);
    }

    // SetCommand drops the refusal; the frame stays without a pair.
    owner.cfgSup = 1;
    owner.negoSuc = 0;
    LPCCmd cmd(owner);
    cmd.Reset();
    TestSupport::LogCapture log;
    // SetCommand returns 0 even when the pair is refused. The refusal is only logged, and no pair
    // is set.
    EXPECT_EQ(cmd.SetCommand(0x21), 0);
    EXPECT_EQ(cmd.ChkRealCIDSetted(), 0);
    EXPECT_TRUE(log.Contains("None nego cmd 0x21 not allowed before nego succ."));

    // A refusal after an earlier choice keeps that choice.
    owner.negoSuc = 1;
    owner.secMd = 1;
    cmd.SetCommand(0x21);
    owner.negoSuc = 0;
    // This refusal comes after a secure pair was already chosen, so that pair stays and is still
    // what CmdBytes puts in byte 2.
    EXPECT_EQ(cmd.SetRealCID(), SharedDefs::LPCmdNotNegotitatedErr);
    EXPECT_EQ(cmd.RealCIDSettedCur, LPCCmd::RealCIDSettedTypeSec);
    EXPECT_EQ(cmd.GetSettedCID(), 0x12);
    // The secure pair goes on the wire.
    EXPECT_EQ(Bytes(cmd.CmdBytes()).at(2), 0x12);
}

TEST_F(LPCCmdTest, SendWritesOnceAndTraces) {
    TestSupport::ScriptedPort port(owner.clock);
    port.Open();
    LPCCmd cmd = Frame(0x44, 0, std::nullopt);
    LPCInfo info("Line7");
    info.CurCmdSequence = 9;
    // UpdateSequece copies the current sequence from the info, 9 here.
    cmd.UpdateSequece(info);
    EXPECT_EQ(cmd.Sequence, 9);
    port.ExpectWrite(cmd.CmdBytes());
    TestSupport::LogCapture log;
    cmd.Send(port);
    // With every trace switch off, a send writes once and logs nothing.
    EXPECT_TRUE(log.lines().empty()) << "no trace switch on";

    Trace().TraceCmdFlag = 1;
    Trace().TraceMsgEnable = 1;
    for (auto data : {std::optional<Bytes>(), std::optional<Bytes>(Bytes{})}) {
        cmd.Data = data;
        port.ExpectWrite(cmd.CmdBytes());
        log.clear();
        cmd.Send(port);
        // No data traces as Data=None and empty data as Data=0x0. Both frames are 12 bytes (0xc),
        // and each send dumps the frame twice.
        EXPECT_EQ(log.Count(data ? "Cmd.Send:len=0xc, Data=0x0" : "Cmd.Send:len=0xc, Data=None"), 1);
        EXPECT_EQ(log.Count("CmdDump:Len=0"), 2);
    }
}

// A 12-byte frame goes out as pieces 0 to 8 and 8 to 12; a 16-byte frame as 0 to 8 and 8 to 16.
// With two pieces, the pauses come to 0.2 seconds of the fixture clock.
TEST_F(LPCCmdTest, PacedSendWritesEightBytePieces) {
    struct Case {
        std::optional<Bytes> data;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {std::nullopt,
         {"Cmd.SendCmdDelay remain now  = 0xc:", "Cmd.SendCmdDelay remain = 0x0:0x8",
          "Cmd.SendCmdDelay remain now  = 0x4:", "Cmd.SendCmdDelay remain = 0x8:0xc"}},
        {Bytes{1, 2, 3, 4},
         {"Cmd.SendCmdDelay remain now  = 0x10:", "Cmd.SendCmdDelay remain = 0x0:0x8",
          "Cmd.SendCmdDelay remain now  = 0x8:", "Cmd.SendCmdDelay remain = 0x8:0x10"}},
    };
    for (const Case& c : cases) {
        TestSupport::ScriptedPort port(owner.clock);
        port.Open();
        LPCCmd cmd = Frame(0x44, 0, c.data);
        const Bytes wire = cmd.CmdBytes();
        port.ExpectWrite(wire);
        TestSupport::LogCapture log;
        const auto start = owner.clock.Now();
        cmd.SendCmdDelay(port);
        EXPECT_NEAR((owner.clock.Now() - start).count(), 0.2, 1e-9) << "a pause after each piece";
        std::vector<std::string> texts;
        // Everything before "Cmd." is cut from each line, so only the message text is compared.
        for (const auto& line : log.lines()) texts.push_back(line.text.substr(line.text.find("Cmd.")));
        EXPECT_EQ(texts, c.lines);
    }
}

TEST_F(LPCCmdTest, DumpFixBeforeAnyEncodingShowsZeroCrc) {
    Trace().TraceMsgEnable = 1;
    Trace().TraceSendData = 1;
    LPCCmd cmd = Frame(0x21, 0x05, kData8);
    TestSupport::LogCapture log;
    cmd.DumpFix();
    EXPECT_TRUE(log.Contains("CmdDumpFix:"));
    // Before any encoding, the header shows bytes 4 to 7 as 08 00 00 00 and the CRC as 0, because
    // FCS is still unset.
    EXPECT_TRUE(log.Contains("21054cb308000000"));
    EXPECT_TRUE(log.Contains("Crc:0x0"));
}
