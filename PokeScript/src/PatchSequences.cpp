/*
 * Builds the fixed test packages. Each public function prints its lines, fills a fresh
 * GeneralPatch with a hard-coded list of records, runs show_bytes and then to_bytes, and returns
 * the bytes. GppTest and the two chip variants all yield the same 48-byte single-NOP package. The
 * RTL and FPGA packages share RtlBody and differ only in the records the FPGA one appends after
 * it.
 */
#include "PokeScript/PatchSequences.h"
#include "PatchRecords.h"

#include <iostream>

namespace PokeScript {

namespace {

// 78 runs of RunB give 156 operations and 546 instructions; with RunT's twelve the header counts
// come to 156 and 558.
constexpr int RunBRepeats = 78;

void Say(const char* line) { std::cout << line << std::endl; }

Bytes Finish(GeneralPatch& patch) {
    // show_bytes changes nothing, so the counts are set only by the to_bytes that follows.
    patch.show_bytes();
    return patch.to_bytes();
}

Bytes SingleNop(const char* line) {
    Say(line);
    GeneralPatch patch;
    patch.GenInstNop();
    return Finish(patch);
}

// Two operations and seven instructions.
void RunB(GeneralPatch& p) {
    p.GenGppOpsNop();
    p.GenGppOpsIgnoreTo(0x12345678);
    p.GenInstNop();
    p.GenInstWrite(0x4408004C, 0x90000);
    p.GenInstWrite(0x44080050, 0x2000);
    p.GenInstRead(0x4408004C, 0x10);
    p.GenInstDelay(0x12);
    p.GenInstWaitForBitSet(0x4408004C, 0x90000, 1);
    p.GenInstWaitForBitClear(0x4408004C, 0xFFF6FFDF, 1);
}

// Twelve instructions.
void RunT(GeneralPatch& p) {
    p.GenInstWrite(0x44080064, 0x92500);
    p.GenInstAndVal(0x44080064, 0x90000);
    p.GenInstOrVal(0x44080064, 0x2500);
    p.GenInstAndVal(0x44080064, 0x90000);
    p.GenInstSetBitField(0x44080064, 0x2500, 0x2000);
    p.GenInstWaitForBitPattern(0x44080064, 0x92500, 0x92000, 1);
    p.GenInstWaitForBitPattern(0x44080064, 0x92500, 0x500, 10);
    p.GenInstWrite(0x4408004C, 0x90000);
    p.GenInstWrite(0x44080064, 0x9000);
    p.GenInstTestIfZeroAndSet(0x4408004C, 0xFFF6FFDF, 0x44080064, 0x9F000, 0x90000);
    p.GenInstWrite(0x44080064, 0x91000);
    p.GenInstTestIfNotZeroAndSet(0x4408004C, 0x92500, 0x44080064, 0x9FF00, 0x92500);
}

void RtlBody(GeneralPatch& p) {
    Say("warning!----->GppTest new pinlist ");
    for (int i = 0; i < RunBRepeats; ++i)
        RunB(p);
    RunT(p);
}

} // namespace

Bytes GppTestForTQ402() { return SingleNop("GppTestForTQ402 "); }

Bytes GppTestForTQ403() { return SingleNop("GppTestForTQ403 "); }

Bytes GppTest() {
    Say("warning!----->GppTest new pinlist ");
    Say("warning!----->GppTest new pinlist not support now ");
    // GppTest delegates to the TQ402 variant, so its output is that variant's line after its own
    // two lines.
    return GppTestForTQ402();
}

Bytes GppTestNewRTLQUMDA() {
    GeneralPatch patch;
    RtlBody(patch);
    return Finish(patch);
}

Bytes GppTestBackForFPGA() {
    GeneralPatch patch;
    RtlBody(patch);
    patch.GenInstSetBitField(0x44050010, 0x400000, 0);
    patch.GenInstDelay(100);
    patch.GenInstSetBitField(0x4405001C, 0x80, 0x80);
    patch.GenInstSetBitField(0x4405001C, 0x80, 0);
    patch.GenInstSetBitField(0x44050010, 0x400000, 0x400000);
    // Four calls with first arguments 0xAAAA0000 to 0xAAAA0003; the final CALL_FUNC record is 24
    // bytes, so the package ends with 8 zero bytes at 7868 bytes in total.
    for (std::uint32_t arg = 0xAAAA0000; arg <= 0xAAAA0003; ++arg)
        patch.GenInstCallFunc(ShowHex, arg, 0, 0, 0);
    return Finish(patch);
}

} // namespace PokeScript
