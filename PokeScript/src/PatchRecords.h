#pragma once
// The records of a boot patch package and its serialisation.
//
// Wire form (all words little-endian): magic, operation count, instruction
// count, a reserved word, the 8-byte operations, then the instructions (code
// plus ParamNum parameters each), then zero bytes so that the last record and
// its padding fill 32 bytes. Operations always precede instructions.
#include "PatchCodes.h"
#include "SharedDefs/Bytes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace PokeScript {

using SharedDefs::Bytes;

// One operation: a switch for the whole run.
struct GppOps {
    std::uint32_t OpId = 0;
    std::uint32_t OpValue = 0;
    std::string Name; // trace label, never serialised

    // OpId then OpValue: 8 bytes.
    Bytes to_bytes() const;
};

// One register-level instruction.
struct GppInsts {
    std::uint32_t InstId = 0;
    std::array<std::uint32_t, MaxInstParams> Parameters{};
    std::size_t ParamNum = 0; // leading slots of Parameters that are written
    std::string Name;         // trace label, never serialised

    // InstId then the first ParamNum slots: 4 + 4 * ParamNum bytes.
    // Throws std::out_of_range when ParamNum is above 5.
    Bytes to_bytes() const;
};

class GeneralPatch {
public:
    std::uint32_t GPPId = GPPMagic;
    std::uint32_t NumOperations = 0;   // recomputed by every to_bytes()
    std::uint32_t NumInstructions = 0; // recomputed by every to_bytes()
    std::uint32_t Reserved0 = 0;
    // Records are only appended; a deque keeps the references that the
    // generators return valid while more records follow.
    std::deque<PokeScript::GppOps> GppOps;
    std::deque<GppInsts> Insts;

    // The whole package. Sets the two counts to the list lengths. Throws
    // std::out_of_range for a package without any record (there is no last
    // record to measure the padding by) or for a record with ParamNum above 5.
    Bytes to_bytes();

    // Serialises every record and, while the trace switch is on, writes the
    // records to standard output. Changes nothing.
    void show_bytes() const;

    // Generators: each appends one record with its code, arguments and trace
    // label, and returns it. Arguments are stored unchanged.
    PokeScript::GppOps& GenGppOpsNop();
    PokeScript::GppOps& GenGppOpsIgnoreTo(std::uint32_t timeoutflag);

    GppInsts& GenInstNop();
    GppInsts& GenInstWrite(std::uint32_t addr, std::uint32_t value);
    GppInsts& GenInstRead(std::uint32_t addr, std::uint32_t NumReads);
    GppInsts& GenInstDelay(std::uint32_t ticks);
    GppInsts& GenInstWaitForBitSet(std::uint32_t addr, std::uint32_t mask, std::uint32_t ticks);
    GppInsts& GenInstWaitForBitClear(std::uint32_t addr, std::uint32_t mask, std::uint32_t ticks);
    GppInsts& GenInstAndVal(std::uint32_t addr, std::uint32_t val);
    GppInsts& GenInstOrVal(std::uint32_t addr, std::uint32_t val);
    GppInsts& GenInstSetBitField(std::uint32_t addr, std::uint32_t mask, std::uint32_t val);
    GppInsts& GenInstWaitForBitPattern(std::uint32_t addr, std::uint32_t mask, std::uint32_t val,
                                       std::uint32_t ticks);
    GppInsts& GenInstTestIfZeroAndSet(std::uint32_t testaddr, std::uint32_t testmask,
                                      std::uint32_t setaddr, std::uint32_t setmask,
                                      std::uint32_t setval);
    GppInsts& GenInstTestIfNotZeroAndSet(std::uint32_t testaddr, std::uint32_t testmask,
                                         std::uint32_t setaddr, std::uint32_t setmask,
                                         std::uint32_t setval);
    GppInsts& GenInstCallFunc(std::uint32_t funcaddr, std::uint32_t fpara0, std::uint32_t fpara1,
                              std::uint32_t fpara2, std::uint32_t fpara3);
    GppInsts& GenInstTestFuncRetValue(std::uint32_t value);
};

} // namespace PokeScript
