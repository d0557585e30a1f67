/*
 * Tests the wire form of packages against hand-built byte vectors: the header, record sizes,
 * operations coming before instructions, tail padding, the thrown errors, the fields set by the
 * generators and the trace text. Records are built through the generators, so the codes, labels
 * and parameter counts come from the code under test. Trace output is caught in string streams or
 * captured standard output.
 */
#include "PatchTrace.h"
#include "PatchRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

using namespace PokeScript;

namespace {

// Header of a package with no operations and one instruction: magic 0x47505031 little-endian,
// counts 0 and 1, then the reserved word.
const Bytes kHeaderNop1 = {0x31, 0x50, 0x50, 0x47, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

} // namespace

TEST(GeneralPatch, DefaultSingleNopIs48Bytes) {
    GeneralPatch p;
    p.GenInstNop();
    // The 16 header bytes, the 4-byte INSTR_NOP (code 0) and 28 padding bytes make 48.
    EXPECT_EQ(p.to_bytes(), Concat({kHeaderNop1, Zeros(4), Zeros(28)}));
}

TEST(GeneralPatch, SingleOperationIsPaddedBy24) {
    GeneralPatch p;
    p.GenGppOpsNop();
    Bytes expected = {0x31, 0x50, 0x50, 0x47, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // An 8-byte operation is padded by 24 bytes to fill the 32-byte block.
    EXPECT_EQ(p.to_bytes(), Concat({expected, Zeros(8), Zeros(24)}));
}

// The last record plus its padding always fills 32 bytes.
TEST(GeneralPatch, PaddingFollowsLastRecord) {
    struct Case {
        const char* what;
        std::function<void(GeneralPatch&)> fill;
        std::size_t record_bytes; // all records after the 16-byte header
        std::size_t pad;
    };
    // The padding depends only on the last record: a final 24-byte CALL_FUNC leaves 8, a final
    // 8-byte delay leaves 24, and a final 20-byte pattern leaves 12.
    const Case cases[] = {
        {"five params last", [](GeneralPatch& p) { p.GenInstDelay(1); p.GenInstCallFunc(1, 2, 3, 4, 5); }, 8 + 24, 8},
        {"delay last", [](GeneralPatch& p) { p.GenInstCallFunc(1, 2, 3, 4, 5); p.GenInstDelay(1); }, 24 + 8, 24},
        {"pattern last", [](GeneralPatch& p) { p.GenGppOpsNop(); p.GenInstWaitForBitPattern(1, 2, 3, 4); }, 8 + 20, 12},
        {"ops only", [](GeneralPatch& p) { p.GenGppOpsNop(); p.GenGppOpsIgnoreTo(1); }, 16, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GeneralPatch p;
        c.fill(p);
        Bytes out = p.to_bytes();
        ASSERT_EQ(out.size(), 16 + c.record_bytes + c.pad);
        // Only the pad bytes are checked for zero here; record contents are covered by other
        // tests.
        EXPECT_EQ(Bytes(out.end() - c.pad, out.end()), Zeros(c.pad));
    }
}

TEST(GeneralPatch, OperationsPrecedeInstructionsAndCountsAreRecomputed) {
    GeneralPatch p;
    p.GenGppOpsNop();
    p.GenInstNop();
    p.GenGppOpsIgnoreTo(1);
    // Stale counts set here must be overwritten from the list lengths by to_bytes.
    p.NumOperations = 77;
    p.NumInstructions = 99;
    // The second operation was added after the instruction, yet both operation records come first,
    // then the 4-byte INSTR_NOP, followed by a 28-byte pad.
    Bytes expected = {0x31, 0x50, 0x50, 0x47, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(p.to_bytes(), Concat({expected, Zeros(28)}));
    EXPECT_EQ(p.NumOperations, 2u);
    EXPECT_EQ(p.NumInstructions, 1u);
    // Serialising again gives the same bytes, since the counts are recomputed rather than
    // accumulated.
    EXPECT_EQ(p.to_bytes(), p.to_bytes());
}

TEST(GeneralPatch, RecordsSerialiseOnlyTheirOwnSlots) {
    GppOps op;
    op.OpId = GPP_IGNORE_INST_TO;
    op.OpValue = 0x12345678;
    EXPECT_EQ(op.to_bytes(), (Bytes{6, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));

    GppInsts inst;
    inst.InstId = INSTR_WRITE;
    inst.ParamNum = 2;
    // Slots three to five hold values, but only the first two are written.
    inst.Parameters = {1, 2, 3, 4, 5};
    EXPECT_EQ(inst.to_bytes(), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(GeneralPatch, UnserialisablePackagesThrow) {
    GeneralPatch empty;
    EXPECT_THROW(empty.to_bytes(), std::out_of_range);

    GeneralPatch p;
    // The returned reference lets the test set a bad count on the stored record; to_bytes and
    // show_bytes both serialise it and throw.
    p.GenInstNop().ParamNum = 6;
    EXPECT_THROW(p.to_bytes(), std::out_of_range);
    EXPECT_THROW(p.show_bytes(), std::out_of_range);
}

TEST(PatchGenerators, EveryGeneratorSetsCodeCountAndLabel) {
    GeneralPatch p;
    p.GenInstNop();
    p.GenInstWrite(1, 2);
    p.GenInstRead(1, 2);
    p.GenInstDelay(1);
    p.GenInstWaitForBitSet(1, 2, 3);
    p.GenInstWaitForBitClear(1, 2, 3);
    p.GenInstAndVal(1, 2);
    p.GenInstOrVal(1, 2);
    p.GenInstSetBitField(1, 2, 3);
    p.GenInstWaitForBitPattern(1, 2, 3, 4);
    p.GenInstTestIfZeroAndSet(1, 2, 3, 4, 5);
    p.GenInstTestIfNotZeroAndSet(1, 2, 3, 4, 5);
    p.GenInstCallFunc(1, 2, 3, 4, 5);
    p.GenInstTestFuncRetValue(1);
    const char* labels[] = {"INSTR_NOP", "INSTR_WRITE", "INSTR_READ", "INSTR_DELAY",
                            "INSTR_WAIT_FOR_BIT_SET", "INSTR_WAIT_FOR_BIT_CLEAR",
                            "INSTR_AND_VAL", "INSTR_OR_VAL", "INSTR_SET_BITFIELD",
                            "INSTR_WAIT_FOR_BIT_PATTERN", "INSTR_TEST_IF_ZERO_AND_SET",
                            "INSTR_TEST_IF_NOT_ZERO_AND_SET", "INSTR_CALL_FUNC",
                            "INSTR_TEST_FUNC_RET_VALUE"};
    ASSERT_EQ(p.Insts.size(), 14u);
    // The generators were called in code order, so the index equals InstId, arguments 1, 2, ...
    // sit in the leading slots and the rest stay zero.
    for (std::uint32_t code = 0; code < 14; ++code) {
        SCOPED_TRACE(code);
        const GppInsts& inst = p.Insts[code];
        EXPECT_EQ(inst.InstId, code);
        EXPECT_EQ(inst.ParamNum, InstParamCount[code]);
        EXPECT_EQ(inst.Name, labels[code]);
        for (std::size_t k = 0; k < MaxInstParams; ++k)
            EXPECT_EQ(inst.Parameters[k], k < inst.ParamNum ? k + 1 : 0u);
    }

    p.GenGppOpsNop();
    p.GenGppOpsIgnoreTo(7);
    EXPECT_EQ(p.GppOps[0].Name, "GPP_NOP");
    EXPECT_EQ(p.GppOps[1].Name, "GPP_IGNORE_INST_TO");
    EXPECT_EQ(p.GppOps[1].OpId, GPP_IGNORE_INST_TO);
    EXPECT_EQ(p.GppOps[1].OpValue, 7u);
}

TEST(PatchGenerators, GoldenRecords) {
    GeneralPatch p;
    EXPECT_EQ(p.GenInstWrite(0x4408004C, 0x90000).to_bytes(),
              (Bytes{1, 0, 0, 0, 0x4C, 0, 0x08, 0x44, 0, 0, 0x09, 0}));
    // The three zero parameters after 0xAAAA0000 are the twelve trailing zero bytes.
    EXPECT_EQ(p.GenInstCallFunc(0x26C1, 0xAAAA0000, 0, 0, 0).to_bytes(),
              Concat({{0x0C, 0, 0, 0, 0xC1, 0x26, 0, 0, 0, 0, 0xAA, 0xAA}, Zeros(12)}));
}

TEST(PatchGenerators, ReturnedRecordStaysLiveInThePackage) {
    GeneralPatch p;
    GppInsts& first = p.GenInstDelay(0x12);
    for (int i = 0; i < 100; ++i)
        p.GenInstDelay(0x12); // many appends must not move the first record
    // Writing through the reference after 100 appends changes the first instruction at offset 16,
    // which shows the reference still points into the package.
    first.Parameters[0] = 0x99;
    Bytes out = p.to_bytes();
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 24), (Bytes{3, 0, 0, 0, 0x99, 0, 0, 0}));
    EXPECT_NE(&p.Insts[0], &p.Insts[1]);
}

TEST(PatchTrace, ShowAndPadLinesWhenTraceIsOn) {
    GeneralPatch p;
    p.GenGppOpsIgnoreTo(1);
    p.GenInstDelay(2);
    std::ostringstream show;
    detail::ShowPatch(p, &show);
    EXPECT_EQ(show.str(),
              "GeneralPatch:GppOps len=1, context-> b'':\n\n"
              "Name:GPP_IGNORE_INST_TO\nb'\\x06\\x00\\x00\\x00\\x01\\x00\\x00\\x00'\n\n"
              "\nGeneralPatch:GppInsts len=1, context-> b'':\n\n"
              "Name:INSTR_DELAY\nb'\\x03\\x00\\x00\\x00\\x02\\x00\\x00\\x00'\n\n");
    std::ostringstream pad;
    detail::SerializePatch(p, &pad);
    // One operation and then an 8-byte delay as the last record, so padlen is 32 - 8 = 24.
    EXPECT_EQ(pad.str(), "padlen:24\n");
}

TEST(PatchTrace, NothingWrittenWithTraceOff) {
    // The static_assert ties this test to the trace switch being off.
    static_assert(TraceGPPInst == 0);
    GeneralPatch p;
    p.GenInstNop();
    testing::internal::CaptureStdout();
    p.show_bytes();
    p.to_bytes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
