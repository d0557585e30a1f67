// Loader replies: reading them off the port (block read and reset reply
// lengths included), recognising a resetting device, and the checks
// against the command sent.
#include "LoaderCalls/LPCRsp.h"

#include <gtest/gtest.h>

#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/SecSwitchCells.h"
#include "LpcFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"
#include "TestSupport/ScriptedPort.h"

using namespace LoaderCalls;
using namespace LoaderCalls::Testing;
using SharedDefs::Bytes;

namespace {

// Fixture that adds two helpers to the shared owner: a command built from a code and a sequence,
// and one receive through a fresh scripted port.
class LPCRspTest : public LpcTest {
protected:
    // Reset clears the command before the code is set; the sequence defaults to 0, which matches
    // the second byte that Header writes.
    LPCCmd Command(std::uint8_t code, std::uint8_t seq = 0) {
        LPCCmd cmd(owner);
        cmd.Reset();
        cmd.SetCommand(code);
        cmd.Sequence = seq;
        return cmd;
    }
    // Reads the reply that the port holds, after a 1 s read timeout.
    int Recv(LPCRsp& rsp, const LPCCmd& cmd, const Bytes& onWire) {
        // Each call builds its own port on the owner's manual clock, so a reply scripted for one
        // case never reaches the next.
        TestSupport::ScriptedPort port(owner.clock, "/dev/ttyFAKE0", 115200, SharedDefs::Seconds(1));
        port.Open();
        // An empty onWire scripts no reply at all, which is how the "silence" case reaches the
        // read timeout.
        if (!onWire.empty()) port.Reply(onWire);
        rsp.Reset();
        return rsp.RecvRsp(port, cmd);
    }
};

// Six header bytes in wire order: command, sequence 0, the pair 0x4C 0xB3 (the cid and ncid places
// of ReplyFrame), status and length byte; no CRC, which callers append.
Bytes Header(std::uint8_t cmd, std::uint8_t status, std::uint8_t len) { return {cmd, 0, 0x4C, 0xB3, status, len}; }

// Takes a by value and appends b, so nested Cat calls build header, data and CRC without changing
// their arguments.
Bytes Cat(Bytes a, const Bytes& b) {
    SharedDefs::PutBytes(a, b);
    return a;
}

} // namespace

TEST_F(LPCRspTest, ReceptionByLengthByteAndItsExceptions) {
    using SharedDefs::CmdParaError;
    using SharedDefs::UartReadWriteTimeOutErr;
    // Four arbitrary bytes in the CRC place; the rows that use them still expect RecvRsp to return
    // 0, so receiving does not check the CRC.
    const Bytes crc(4, 0x11);
    struct Case {
        const char* name;
        std::uint8_t command;
        Bytes wire;
        int result;
        // How many header bytes were read: 6 for a full header, fewer when the port ran dry.
        std::size_t readfixlen;
        std::optional<std::size_t> dataLen; // Data's size, or no Data
    };
    // Worked rows: length byte 0xFA on block read 0x24 is taken as 65536 data bytes, while the
    // same byte on 0x21 means 250; a block read with status 0 and any other length fails with
    // CmdParaError, but status 1 or 2 keeps the byte as given, such as 16 or 4.
    const Case cases[] = {
        {"length 0", 0x21, Cat(Header(0x21, 0, 0), crc), 0, 6, 0},
        {"silence", 0x21, {}, UartReadWriteTimeOutErr, 0, std::nullopt},
        {"three header bytes", 0x21, {0x21, 0, 0x4C}, UartReadWriteTimeOutErr, 3, std::nullopt},
        {"block read 0xFA", 0x24, Cat(Cat(Header(0x24, 0, 0xFA), Bytes(65536, 0x5C)), crc), 0, 6, 65536},
        {"block read other length", 0x24, Cat(Cat(Header(0x24, 0, 0x10), Bytes(16, 0)), crc), CmdParaError, 6,
         std::nullopt},
        {"block read refused", 0x24, Cat(Cat(Header(0x24, 1, 4), Bytes{5, 0, 0, 0}), crc), 0, 6, 4},
        {"block read status 2, 0xFA", 0x24, Cat(Cat(Header(0x24, 2, 0xFA), Bytes(65536, 0x5C)), crc), 0, 6, 65536},
        {"block read status 2, other length", 0x24, Cat(Cat(Header(0x24, 2, 0x10), Bytes(16, 0)), crc), 0, 6, 16},
        {"0xFA for another command", 0x21, Cat(Cat(Header(0x21, 0, 0xFA), Bytes(250, 1)), crc), 0, 6, 250},
        {"short data", 0x21, Cat(Header(0x21, 0, 8), Bytes(5, 1)), UartReadWriteTimeOutErr, 6, std::nullopt},
        {"short CRC", 0x21, Cat(Cat(Header(0x21, 0, 2), Bytes(2, 1)), Bytes(3, 0)), UartReadWriteTimeOutErr, 6,
         std::nullopt},
    };
    for (const Case& c : cases) {
        LPCRsp rsp(owner);
        EXPECT_EQ(Recv(rsp, Command(c.command), c.wire), c.result) << c.name;
        // Silence leaves readfixlen at 0 and three bytes leave it at 3, both with no Data.
        EXPECT_EQ(rsp.readfixlen, c.readfixlen) << c.name;
        EXPECT_EQ(rsp.Data ? std::optional(rsp.Data->size()) : std::nullopt, c.dataLen) << c.name;
        if (rsp.readfixlen == 6) {
            // Lenth keeps the raw byte even when it was widened, so a 65536-byte block read still
            // shows 0xFA.
            EXPECT_EQ(rsp.Lenth, c.wire[5]) << "the length byte as received: " << c.name;
        }
        if (c.result == 0) {
            // On success RspBytes rebuilds the received frame byte for byte: header, data and CRC.
            EXPECT_EQ(rsp.RspBytes(), c.wire) << c.name;
        }
    }

    LPCRsp fresh(owner);
    fresh.Reset();
    // A freshly reset reply with no Data serialises to ten zero bytes: a six-byte header and a
    // four-byte CRC.
    EXPECT_EQ(fresh.RspBytes(), Bytes(10, 0));
}

TEST_F(LPCRspTest, ResetReplyLengthIsRepairedFromWhatWaits) {
    struct Case {
        std::uint8_t lenByte;
        std::size_t waiting; // bytes after the header
        std::size_t read;    // data bytes requested
        bool paused;
        const char* line;    // the line that tells the repair, or nullptr
    };
    // Worked rows: byte 0x20 with 12 bytes waiting is read as 8 data bytes, which leaves 4 for the
    // CRC, so the receive succeeds; with 5 waiting the request stays 32, and 32 + 4 > 5 times out.
    // Bytes 4, 6 and 8 are used as they are and cause no pause.
    const Case cases[] = {
        {0x20, 12, 8, true, "FixSysResetRspLen loc1"},
        {0x20, 9, 4, true, "FixSysResetRspLen loc2"},
        {0x20, 5, 32, true, nullptr},
        {2, 12, 8, true, "FixSysResetRspLen loc4"},
        {2, 8, 4, true, "FixSysResetRspLen loc5"},
        {2, 7, 2, true, nullptr},
        {4, 8, 4, false, nullptr},
        {6, 10, 6, false, nullptr},
        {8, 12, 8, false, nullptr},
    };
    for (const Case& c : cases) {
        TestSupport::ScriptedPort port(owner.clock, "/dev/ttyFAKE0", 115200, SharedDefs::Seconds(1));
        port.Open();
        // Reset command 0xAA; the length byte is followed by `waiting` filler bytes, with no
        // separate CRC appended.
        port.Reply(Cat(Header(0xAA, 0, c.lenByte), Bytes(c.waiting, 0x5A)));
        LPCRsp rsp(owner);
        rsp.Reset();
        // The log is captured fresh for each case, so the counts below are for this receive only.
        TestSupport::LogCapture log;
        // Time comes from the manual clock, so a pause shows up as clock advance rather than real
        // waiting.
        const auto start = owner.clock.Now();
        const int result = rsp.RecvRsp(port, Command(0xAA));
        const double spent = (owner.clock.Now() - start).count();
        // The whole frame is data and CRC when the repair guessed right.
        EXPECT_EQ(result, c.read + 4 <= c.waiting ? 0 : SharedDefs::UartReadWriteTimeOutErr) << int(c.lenByte);
        if (result == 0) {
            EXPECT_EQ(rsp.Data->size(), c.read);
        }
        // Lenth stays the byte as received, even when the repair reads a different count.
        EXPECT_EQ(rsp.Lenth, c.lenByte);
        // The repair's start line is logged once in every case, lengths 4, 6 and 8 included.
        EXPECT_EQ(log.Count("FixSysResetRspLen, start"), 1);
        // Only the lengths 0x20 and 2 cost half a second or more.
        EXPECT_EQ(spent >= 0.5, c.paused) << int(c.lenByte) << " spent " << spent;
        if (c.line) {
            EXPECT_EQ(log.Count(c.line), 1);
        }
        // For example, 0x20 repaired to 8 logs "org len 32, new len8", with no space before the
        // new number because the code writes it that way.
        const std::string changed =
            "FixSysResetRspLen org len " + std::to_string(c.lenByte) + ", new len" + std::to_string(c.read);
        // Nothing is logged when the repair keeps the count, as with 4, 6 and 8.
        EXPECT_EQ(log.Count(changed), c.read != c.lenByte ? 1 : 0) << changed;
    }
}

TEST_F(LPCRspTest, LikelyResetReplyTakesZzPairsOrTheAcknowledgement) {
    struct Case {
        Bytes data;
        std::uint8_t cid;
        int likely;
    };
    // The rows show fixed pairs such as 0x72 0x73 at offset 0, 0x70 0x2E at 2 and 0x5A 0x5A at 4,
    // plus the pair 0x5A 0x7A at even offsets. A pair at an odd offset, with its bytes swapped, or
    // past the eighth byte does not count. With CID 0x4C, any 8 bytes count but 7 do not.
    const Case cases[] = {
        {{0x72, 0x73, 0x00, 0x00}, 0x00, 1},                         // first pair
        {{0x00, 0x00, 0x70, 0x2E}, 0x00, 1},                         // second pair
        {{0x00, 0x00, 0x00, 0x00, 0x5A, 0x5A}, 0x00, 1},             // third pair
        {{0x73, 0x72, 0x2E, 0x70}, 0x00, 0},                         // bytes swapped
        {{0x00, 0x72, 0x73, 0x00}, 0x00, 0},                         // pairs only at even offsets
        {{0x72, 0x73, 0x70}, 0x00, 1},                               // only bytes 0 and 1 form a pair
        {{0x72}, 0x00, 0},                                           // a single byte forms none
        {{0x5A, 0x7A, 0x5A, 0x7A, 0x5A, 0x7A, 0x5A, 0x7A}, 0x00, 1}, // the Zz pattern whole
        {{0x5A, 0x7A, 0x00, 0x00}, 0x00, 1},                         // one Zz pair
        {{0x7A, 0x5A, 0x7A, 0x5A}, 0x00, 0},                         // the pattern one byte off
        {{0x00, 0x00, 0x00, 0x5A, 0x7A}, 0x00, 0},                   // a Zz pair at an odd offset
        {{0x5A, 0x7A, 0x5A}, 0x00, 1},                               // only bytes 0 and 1 form a pair
        {{0x5A}, 0x00, 0},
        {{0x72, 0x73, 0x5A, 0x7A, 0x70, 0x2E}, 0x00, 1},             // both forms mixed
        {{0x5A, 0x5A, 0x7A, 0x7A}, 0x00, 0},                         // neither form's pairs
        {{}, 0x00, 0},
        {Bytes(8, 0x00), 0x4C, 1}, // the command's own pair and 8 bytes: whatever they hold
        {Bytes(7, 0x00), 0x4C, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x72, 0x73}, 0x00, 0}, // beyond 8 bytes nothing counts
    };
    // One command serves every row; only the reply's CID and Data change.
    const LPCCmd cmd = Command(0xAA);
    for (const Case& c : cases) {
        LPCRsp rsp(owner);
        rsp.Reset();
        // The fields are set directly, with no frame received; NCID is 0xB3 in every row.
        rsp.CID = c.cid;
        rsp.NCID = 0xB3;
        rsp.Data = c.data;
        EXPECT_EQ(rsp.IsLikelyResetRsp(cmd), c.likely) << testing::PrintToString(c.data);
    }
}

TEST_F(LPCRspTest, ChecksAgainstTheCommandInOrder) {
    using namespace SharedDefs;
    // The reset acknowledgement constant copied into a Bytes value so it can be used as frame
    // data.
    const Bytes ack(kResetRspAck.begin(), kResetRspAck.end());
    struct Case {
        const char* name;
        std::uint8_t command, seq;
        Bytes frame;
        int result;
        // Expected NackErrorCode, which the rows take from the first four data bytes of a refusal,
        // or 0.
        std::uint32_t nack;
    };
    // Builds a frame with a correct CRC and the pair 0x4C 0xB3 unless cid is given; len overrides
    // the length byte.
    auto reply = [](std::uint8_t cmd, std::uint8_t seq, std::uint8_t status, const Bytes& data, int len = -1,
                    std::uint8_t cid = 0x4C) { return ReplyFrame(cmd, seq, cid, 0xB3, status, data, len); };
    // Flipping the low bit of the last CRC byte breaks the CRC and nothing else.
    auto badCrc = [](Bytes f) {
        f.back() ^= 1;
        return f;
    };
    // For reset 0xAA, a bad CRC is excused when the reply has the command's pair and 8 data bytes
    // (even with another command, sequence 9 and status 1), or another pair and the
    // acknowledgement; zeros stay CrcCheckError. Sequence is checked before the pair, so a reply
    // wrong in both gives SequenceCheckError. Burn status 0x44 with 12 bytes gives RspDataLenErr
    // when accepted but NACK when refused.
    const Case cases[] = {
        {"accepted", 0x21, 3, reply(0x21, 3, 0, {1, 2}), 0, 0},
        {"status 2 counts as accepted", 0x21, 0, reply(0x21, 0, 2, {}), 0, 0},
        {"bad CRC", 0x21, 0, badCrc(reply(0x21, 0, 0, ack)), CrcCheckError, 0},
        {"reset, bad CRC, own pair, 8 bytes", 0xAA, 0, badCrc(reply(0x21, 9, 1, Bytes(8, 0))), 0, 0},
        {"reset, bad CRC, other pair, acknowledgement", 0xAA, 0, badCrc(reply(0xAA, 0, 0, ack, -1, 0x11)), 0, 0},
        {"reset, bad CRC, other pair, zeros", 0xAA, 0, badCrc(reply(0xAA, 0, 0, Bytes(4, 0), -1, 0x11)),
         CrcCheckError, 0},
        {"reset, good CRC, wrong sequence", 0xAA, 0, reply(0xAA, 1, 0, ack), SequenceCheckError, 0},
        {"other command", 0x21, 0, reply(0x22, 0, 0, {}), CommandMissMatchErr, 0},
        {"other sequence and pair", 0x21, 0, reply(0x21, 1, 0, {}, -1, 0x11), SequenceCheckError, 0},
        {"other pair", 0x21, 0, reply(0x21, 0, 0, {}, -1, 0x11), CommandIDError, 0},
        {"refused with code", 0x21, 0, reply(0x21, 0, 1, {5, 0, 0, 0}), NACK, 5},
        {"refused without code", 0x21, 0, reply(0x21, 0, 1, {}), NACK, 0},
        {"refused burn status", 0x44, 0, reply(0x44, 0, 1, Bytes(12, 0)), NACK, 0},
        {"burn status", 0x44, 0, reply(0x44, 0, 0, {1, 2, 3, 4}), 0, 0},
        {"burn status of 12 bytes", 0x44, 0, reply(0x44, 0, 0, Bytes(12, 0)), RspDataLenErr, 0},
        {"eFuse burn, any length", 0x32, 0, reply(0x32, 0, 0, Bytes(3, 0)), 0, 0},
    };
    for (const Case& c : cases) {
        LPCRsp rsp(owner);
        // Every frame must first be received without error, so each result comes from CheckRsp
        // alone; bad-CRC frames pass too, since RecvRsp does not check the CRC.
        ASSERT_EQ(Recv(rsp, Command(c.command, c.seq), c.frame), 0) << c.name;
        TestSupport::LogCapture log;
        EXPECT_EQ(rsp.CheckRsp(Command(c.command, c.seq)), c.result) << c.name;
        // NackErrorCode stays 0 in every row except a refusal that carries a code.
        EXPECT_EQ(rsp.NackErrorCode, c.nack) << c.name;
    }
}

TEST_F(LPCRspTest, BlockReadOf64KiBPassesEveryCheck) {
    LPCRsp rsp(owner);
    // Length byte 0xFA is passed explicitly because 65536 does not fit in one byte.
    const Bytes frame = ReplyFrame(0x24, 0, 0x4C, 0xB3, 0, Bytes(65536, 0xA5), 0xFA);
    ASSERT_EQ(Recv(rsp, Command(0x24), frame), 0);
    EXPECT_EQ(rsp.CheckRsp(Command(0x24)), 0);
    // 6 header bytes, 65536 data bytes and 4 CRC bytes: 65546 in all.
    EXPECT_EQ(rsp.RspBytes().size(), 6u + 65536 + 4);
}

// A read's accepted reply carries exactly what its request asked: a memory
// read its length, a block read a whole block whatever the status, an eFuse
// read one image; any other fails naming both lengths. Replies of other commands and refusals
// have no length to carry.
TEST_F(LPCRspTest, AReadReplyCarriesWhatItsRequestAsked) {
    // The cell goes into Data and its size into Lenth, so CheckReadLen reads the asked length from
    // the request itself.
    const auto request = [&](std::uint8_t code, const Bytes& cell) {
        LPCCmd cmd = Command(code);
        cmd.Data = cell;
        cmd.Lenth = cell.size();
        return cmd;
    };
    const Bytes memCell{0x40, 0, 0, 0, 0x00, 0x00, 0x00, 0xFF}; // 0x40 bytes at 0xFF000000
    const Bytes blockCell{1, 0, 0, 0, 0x00, 0x00, 0x02, 0x00, 1, 0xE0}; // one block at offset 0x20000
    struct Case {
        const char* name;
        LPCCmd cmd;
        std::uint8_t status;
        std::size_t len;
        const char* says; // nullptr: accepted
    };
    // Messages give the asked and received lengths in hex, so a memory read asking 0x40 and
    // getting 10 says "got 0xa"; a block asks 0x10000. The eFuse read needs exactly 148 and
    // reports both values in decimal.
    const Case cases[] = {
        {"memory read, its length", request(0x21, memCell), 0, 0x40, nullptr},
        {"memory read, status 2, its length", request(0x21, memCell), 2, 0x40, nullptr},
        {"memory read, short", request(0x21, memCell), 0, 10, "Read error, mem addr:0xff000000 asked 0x40 bytes, got 0xa."},
        {"memory read, long", request(0x21, memCell), 0, 0x41, "asked 0x40 bytes, got 0x41."},
        {"memory read, empty", request(0x21, memCell), 2, 0, "asked 0x40 bytes, got 0x0."},
        {"block read, a block", request(0x24, blockCell), 0, 65536, nullptr},
        {"block read, status 2, a block", request(0x24, blockCell), 2, 65536, nullptr},
        {"block read, status 2, short", request(0x24, blockCell), 2, 16, "Read error, mem addr:0x20000 asked 0x10000 bytes, got 0x10."},
        {"block read, status 2, empty", request(0x24, blockCell), 2, 0, "asked 0x10000 bytes, got 0x0."},
        {"block read refused", request(0x24, blockCell), 1, 4, nullptr},
        {"eFuse read, an image", Command(0x31), 0, 148, nullptr},
        {"eFuse read, short", Command(0x31), 0, 147, "CheckRsp Lenth(147) != EFuseReadRspCellLen(148)"},
        {"eFuse read, long", Command(0x31), 2, 149, "CheckRsp Lenth(149) != EFuseReadRspCellLen(148)"},
        {"eFuse read refused", Command(0x31), 1, 4, nullptr},
        {"eFuse burn", Command(0x32), 0, 3, nullptr},
        {"identity read", Command(0x25), 0, 3, nullptr},
    };
    for (const Case& c : cases) {
        LPCRsp rsp(owner);
        rsp.Reset();
        // Status and Data are set by hand; CheckReadLen needs no frame and no port.
        rsp.Status = c.status;
        rsp.Data = Bytes(c.len, 7);
        TestSupport::LogCapture log;
        EXPECT_EQ(rsp.CheckReadLen(c.cmd), c.says ? SharedDefs::RspDataLenErr : 0) << c.name;
        if (c.says) {
            EXPECT_TRUE(log.Contains(c.says)) << c.name << ": " << log.Text();
        }
    }
}

TEST_F(LPCRspTest, EFuseReadReplyIsKeptWhateverItsDigest) {
    Bytes image(148, 0);
    // The bytes from offset 116 on hold the digest of the first 116, making the image
    // self-consistent; wrong changes byte 0 so the digest no longer matches.
    const Bytes digest = SharedDefs::ShaDigest(std::span(image).first(116));
    std::copy(digest.begin(), digest.end(), image.begin() + 116);
    Bytes wrong = image;
    wrong[0] = 1;
    // Both images pass every check and are kept unchanged; only the mismatched digest adds a
    // warning, exactly one.
    for (const Bytes& data : {image, wrong}) {
        LPCRsp rsp(owner);
        ASSERT_EQ(Recv(rsp, Command(0x31), ReplyFrame(0x31, 0, 0x4C, 0xB3, 0, data)), 0);
        ASSERT_EQ(rsp.CheckRsp(Command(0x31)), 0);
        TestSupport::LogCapture log;
        EXPECT_EQ(rsp.CheckReadLen(Command(0x31)), 0);
        EXPECT_EQ(*rsp.Data, data);
        EXPECT_EQ(log.At(Journal::Level::Warning).size(), data == image ? 0u : 1u);
    }
}

TEST_F(LPCRspTest, TheLinesOfAFailure) {
    LPCRsp rsp(owner);
    // A reply with command 0x31 to a 0x21 request is received without error, so the mismatch first
    // appears in CheckRsp.
    ASSERT_EQ(Recv(rsp, Command(0x21), ReplyFrame(0x31, 0, 0x4C, 0xB3, 0, {})), 0);
    // Message tracing is switched on so CheckRsp writes its failure lines, including the dump.
    Trace().TraceMsgEnable = 1;
    TestSupport::LogCapture log;
    EXPECT_EQ(rsp.CheckRsp(Command(0x21)), SharedDefs::CommandMissMatchErr);
    EXPECT_TRUE(log.Contains("CheckRsp Fail:self.Command=0x31 Cmd.Command=0x21"));
    EXPECT_TRUE(log.Contains("RspDump:Len=0")) << "a command mismatch dumps the reply";

    // The same rsp is reused; Recv resets it before reading, so the second frame replaces the
    // first.
    ASSERT_EQ(Recv(rsp, Command(0x21), ReplyFrame(0x21, 4, 0x4C, 0xB3, 0, {})), 0);
    log.clear();
    EXPECT_EQ(rsp.CheckRsp(Command(0x21)), SharedDefs::SequenceCheckError);
    // The line gives the reply's sequence 4 against the request's 0, in hex.
    EXPECT_TRUE(log.Contains("Cmd.Command=0x21 self.Sequence=0x4, Cmd.Sequence=0x0"));
    EXPECT_FALSE(log.Contains("RspDump")) << "a sequence mismatch does not";
}
