/*
 * Appends records to a GeneralPatch. Each generator passes its fixed code, its arguments in order
 * and the name of its own code constant as trace label to one of two local helpers. The helper
 * fills a fresh record and pushes it to the back of the package's operation or instruction list.
 * The returned reference is the stored record, so a caller may still change it after the call. The
 * argument count of each instruction generator matches InstParamCount for its code, which a reader
 * of the stream has to rely on because the count is not serialised.
 */
#include "PatchRecords.h"
#include "VarName.h"

#include <initializer_list>

namespace PokeScript {

namespace {

// Appends one instruction: argument k goes to slot k, ParamNum counts them.
GppInsts& AddInst(std::deque<GppInsts>& insts, std::uint32_t code, std::optional<std::string> label,
                  std::initializer_list<std::uint32_t> args) {
    // A fresh record has every Parameters slot at zero, so the slots past the arguments stay zero.
    GppInsts inst;
    inst.InstId = code;
    // Slot k takes argument k; more than MaxInstParams arguments would run past the array, and
    // every generator here passes at most five.
    std::size_t slot = 0;
    for (std::uint32_t arg : args)
        inst.Parameters[slot++] = arg;
    // ParamNum follows the argument list, not InstParamCount, so the serialised size follows what
    // was passed: three arguments give 4 + 12 = 16 bytes.
    inst.ParamNum = args.size();
    // A label that varname rejects becomes an empty Name; the constant names passed here are plain
    // identifiers and come through as written.
    inst.Name = label.value_or("");
    insts.push_back(std::move(inst));
    // Returns the element held in the deque, not the local, which has been moved from.
    return insts.back();
}

GppOps& AddOp(std::deque<GppOps>& ops, std::uint32_t code, std::uint32_t value,
              std::optional<std::string> label) {
    GppOps op;
    op.OpId = code;
    op.OpValue = value;
    op.Name = label.value_or("");
    ops.push_back(std::move(op));
    return ops.back();
}

} // namespace

// GPP_NOP carries value 0, so its record serialises as eight zero bytes.
GppOps& GeneralPatch::GenGppOpsNop() { return AddOp(GppOps, GPP_NOP, 0, POKESCRIPT_VARNAME(GPP_NOP)); }

GppOps& GeneralPatch::GenGppOpsIgnoreTo(std::uint32_t timeoutflag) {
    // timeoutflag is stored unchanged as OpValue; the test sequences pass 0x12345678.
    return AddOp(GppOps, GPP_IGNORE_INST_TO, timeoutflag, POKESCRIPT_VARNAME(GPP_IGNORE_INST_TO));
}

GppInsts& GeneralPatch::GenInstNop() {
    return AddInst(Insts, INSTR_NOP, POKESCRIPT_VARNAME(INSTR_NOP), {});
}

GppInsts& GeneralPatch::GenInstWrite(std::uint32_t addr, std::uint32_t value) {
    return AddInst(Insts, INSTR_WRITE, POKESCRIPT_VARNAME(INSTR_WRITE), {addr, value});
}

GppInsts& GeneralPatch::GenInstRead(std::uint32_t addr, std::uint32_t NumReads) {
    return AddInst(Insts, INSTR_READ, POKESCRIPT_VARNAME(INSTR_READ), {addr, NumReads});
}

GppInsts& GeneralPatch::GenInstDelay(std::uint32_t ticks) {
    return AddInst(Insts, INSTR_DELAY, POKESCRIPT_VARNAME(INSTR_DELAY), {ticks});
}

GppInsts& GeneralPatch::GenInstWaitForBitSet(std::uint32_t addr, std::uint32_t mask,
                                             std::uint32_t ticks) {
    return AddInst(Insts, INSTR_WAIT_FOR_BIT_SET, POKESCRIPT_VARNAME(INSTR_WAIT_FOR_BIT_SET),
                   {addr, mask, ticks});
}

GppInsts& GeneralPatch::GenInstWaitForBitClear(std::uint32_t addr, std::uint32_t mask,
                                               std::uint32_t ticks) {
    return AddInst(Insts, INSTR_WAIT_FOR_BIT_CLEAR, POKESCRIPT_VARNAME(INSTR_WAIT_FOR_BIT_CLEAR),
                   {addr, mask, ticks});
}

GppInsts& GeneralPatch::GenInstAndVal(std::uint32_t addr, std::uint32_t val) {
    return AddInst(Insts, INSTR_AND_VAL, POKESCRIPT_VARNAME(INSTR_AND_VAL), {addr, val});
}

GppInsts& GeneralPatch::GenInstOrVal(std::uint32_t addr, std::uint32_t val) {
    return AddInst(Insts, INSTR_OR_VAL, POKESCRIPT_VARNAME(INSTR_OR_VAL), {addr, val});
}

GppInsts& GeneralPatch::GenInstSetBitField(std::uint32_t addr, std::uint32_t mask,
                                           std::uint32_t val) {
    return AddInst(Insts, INSTR_SET_BITFIELD, POKESCRIPT_VARNAME(INSTR_SET_BITFIELD),
                   {addr, mask, val});
}

GppInsts& GeneralPatch::GenInstWaitForBitPattern(std::uint32_t addr, std::uint32_t mask,
                                                 std::uint32_t val, std::uint32_t ticks) {
    return AddInst(Insts, INSTR_WAIT_FOR_BIT_PATTERN, POKESCRIPT_VARNAME(INSTR_WAIT_FOR_BIT_PATTERN),
                   {addr, mask, val, ticks});
}

GppInsts& GeneralPatch::GenInstTestIfZeroAndSet(std::uint32_t testaddr, std::uint32_t testmask,
                                                std::uint32_t setaddr, std::uint32_t setmask,
                                                std::uint32_t setval) {
    return AddInst(Insts, INSTR_TEST_IF_ZERO_AND_SET, POKESCRIPT_VARNAME(INSTR_TEST_IF_ZERO_AND_SET),
                   {testaddr, testmask, setaddr, setmask, setval});
}

GppInsts& GeneralPatch::GenInstTestIfNotZeroAndSet(std::uint32_t testaddr, std::uint32_t testmask,
                                                   std::uint32_t setaddr, std::uint32_t setmask,
                                                   std::uint32_t setval) {
    return AddInst(Insts, INSTR_TEST_IF_NOT_ZERO_AND_SET,
                   POKESCRIPT_VARNAME(INSTR_TEST_IF_NOT_ZERO_AND_SET),
                   {testaddr, testmask, setaddr, setmask, setval});
}

GppInsts& GeneralPatch::GenInstCallFunc(std::uint32_t funcaddr, std::uint32_t fpara0,
                                        std::uint32_t fpara1, std::uint32_t fpara2,
                                        std::uint32_t fpara3) {
    return AddInst(Insts, INSTR_CALL_FUNC, POKESCRIPT_VARNAME(INSTR_CALL_FUNC),
                   {funcaddr, fpara0, fpara1, fpara2, fpara3});
}

GppInsts& GeneralPatch::GenInstTestFuncRetValue(std::uint32_t value) {
    return AddInst(Insts, INSTR_TEST_FUNC_RET_VALUE, POKESCRIPT_VARNAME(INSTR_TEST_FUNC_RET_VALUE),
                   {value});
}

} // namespace PokeScript
