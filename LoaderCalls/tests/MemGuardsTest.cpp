// Memory address guards at every refused range's bounds, the room of a
// memory write, and the hex dump.
#include "LoaderCalls/MemGuards.h"

#include <gtest/gtest.h>

#include "LoaderCalls/LpcConsts.h"
#include "LpcFixture.h"
#include "SharedDefs/ErrorCodes.h"

using namespace LoaderCalls;
using namespace LoaderCalls::Testing;
using SharedDefs::CmdParaError;

TEST(MemGuards, EveryRangeAtItsBounds) {
    // Each refused range covers Start up to but not including End: a zero length at Start is still
    // refused, while a zero length at End passes.
    for (const auto& [Start, End] : TqMemHoleList) {
        SCOPED_TRACE(testing::Message() << std::hex << Start << ".." << End);
        EXPECT_EQ(RwMemAddrCheck(Start - 4, 4), 0) << "ends at Start";
        EXPECT_EQ(RwMemAddrCheck(Start - 4, 5), CmdParaError) << "runs into it";
        EXPECT_EQ(RwMemAddrCheck(End - 4, 4), CmdParaError) << "its last bytes";
        // Starts one byte before the range and ends one byte after it.
        EXPECT_EQ(RwMemAddrCheck(Start - 1, End - Start + 2), CmdParaError) << "across it";
        EXPECT_EQ(RwMemAddrCheck(Start, 0), CmdParaError);
        EXPECT_EQ(RwMemAddrCheck(End, 4), 0) << "starts at End";
        EXPECT_EQ(RwMemAddrCheck(End, 0), 0);
    }
    // Between the first two ranges lies the open window 0x400000..0x444000.
    EXPECT_EQ(RwMemAddrCheck(0x400000, 0x44000), 0);
    // One more byte reaches 0x444000, where the next refused range begins.
    EXPECT_EQ(RwMemAddrCheck(0x400000, 0x44001), CmdParaError);
    // Ends exactly at 0x100000 and passes, which matches the room of 0x100000 from address 0
    // below.
    EXPECT_EQ(RwMemAddrCheck(0x000FF000, 0x1000), 0);
    EXPECT_EQ(RwMemAddrCheck(0x300000, 0x100000), CmdParaError) << "the last 1 MB of range 1";
    // 64-bit sums: a length near 2^32 from a low address still runs into range 1.
    EXPECT_EQ(RwMemAddrCheck(0x1000, 0xFFFFFFFF), CmdParaError);
    // A length of UINT64_MAX is refused rather than wrapping around to a small end address.
    EXPECT_EQ(RwMemAddrCheck(0x1000, UINT64_MAX), CmdParaError);
}

TEST(MemGuards, TestWindowIsTheTopByte) {
    // Any address whose top byte is 0xFF passes the test window check at any length shown, yet the
    // ordinary check refuses it.
    for (std::uint64_t addr : {0xFF000000ull, 0xFFFFFFFFull, 0xFF123456ull}) {
        EXPECT_EQ(RwMemAddrTestMagicCheck(addr, 0), 0);
        EXPECT_EQ(RwMemAddrTestMagicCheck(addr, 0x7FFFFFFF), 0);
        EXPECT_EQ(RwMemAddrCheck(addr, 4), CmdParaError) << "the window lies in a refused range";
    }
    // An address just below 0xFF000000, or address 0, lies outside the window.
    EXPECT_EQ(RwMemAddrTestMagicCheck(0xFEFFFFFF, 4), CmdParaError);
    EXPECT_EQ(RwMemAddrTestMagicCheck(0, 4), CmdParaError);
}

// The room of a memory write is what the guards let through from its
// address: to the next refused range, none inside one, to 2^32 in the test
// window.
TEST(MemGuards, WriteRoomEndsWhereThePiecesWouldBeRefused) {
    const struct {
        std::uint64_t addr, room;
    } cases[] = {
        {0x0, 0x100000},         {0xFF000, 0x1000},      {0x100000, 0},          {0x3FFFFF, 0},
        {0x400000, 0x44000},     {0x800000, 0x1F800000}, {0x80000000, 0x10000000}, {0xFF000000, 0x1000000},
        {0xFFFFFFFF, 1},         {0x100000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.addr);
        // Worked: from 0x400000 the room is 0x44000, up to 0x444000; from 0xFF000000 it is
        // 0x1000000, up to 2^32; from 2^32 itself it is 0.
        EXPECT_EQ(MemWriteRoom(c.addr), c.room);
        // The room is the longest range the guards pass as a whole.
        if (c.room != 0 && RwMemAddrTestMagicCheck(c.addr, 0) != 0) {
            EXPECT_EQ(RwMemAddrCheck(c.addr, c.room), 0);
            EXPECT_EQ(RwMemAddrCheck(c.addr, c.room + 1), CmdParaError);
        }
    }
}

TEST(MemGuards, WordsAndLines) {
    // Only the first four bytes are used, printed in reverse order; a shorter input prints just
    // the bytes it has, and empty input gives an empty string.
    EXPECT_EQ(ConvertWord(Bytes{1, 2, 3, 4, 5}), "04030201");
    EXPECT_EQ(ConvertWord(Bytes{1, 2, 3}), "030201");
    EXPECT_EQ(ConvertWord(Bytes{}), "");
    Bytes sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<std::uint8_t>(i));
    // Four spaces come before each word, and a partial last word prints only the bytes that
    // remain.
    EXPECT_EQ(ConvertLine(sixteen), "    03020100    07060504    0b0a0908    0f0e0d0c");
    EXPECT_EQ(ConvertLine(std::span(sixteen).first(6)), "    03020100    0504");
    EXPECT_EQ(ConvertLine(std::span(sixteen).first(8)), "    03020100    07060504");
}

using DumpDataTest = LpcTest;

TEST_F(DumpDataTest, OneDebugLinePerSixteenBytes) {
    struct Case {
        std::uint64_t addr;
        Bytes data;
        std::vector<std::string> lines;
    };
    Bytes twenty(20, 0xAB);
    // One line per 16 bytes, each headed by an 8-digit hex address and a colon; 20 bytes give a
    // full line at 0xa000 and a single word at 0xa010, and empty data writes only "Data:".
    const Case cases[] = {
        {0x100, {1, 2, 3}, {"Data:", "0x00000100:     030201"}},
        {0xA000, twenty,
         {"Data:", "0x0000a000:     abababab    abababab    abababab    abababab", "0x0000a010:     abababab"}},
        {0x20000000, {}, {"Data:"}},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        DumpData("Line7", c.addr, c.data);
        std::vector<std::string> texts;
        for (const auto& line : log.lines()) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines);
        if (texts.size() > 1) {
            // Data lines are logged at debug level.
            EXPECT_EQ(log.lines()[1].level, Journal::Level::Debug);
        }
    }
    // With TraceCfgRawData off, DumpData writes nothing, not even the "Data:" line.
    Trace().TraceCfgRawData = 0;
    TestSupport::LogCapture log;
    DumpData("Line7", 0x100, Bytes{1, 2, 3});
    EXPECT_TRUE(log.lines().empty());
}
