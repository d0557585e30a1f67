#pragma once
// Codes of a boot patch package: the package magic, the operation codes and the
// instruction codes with the number of 32-bit parameters each one carries.
// Operation and instruction codes are separate number spaces.
#include <cstddef>
#include <cstdint>

namespace PokeScript {

// Trace switch of the package serialiser; while 0 nothing is written.
inline constexpr int TraceGPPInst = 0;

inline constexpr std::uint32_t GPPMagic = 0x47505031;

// Operation codes (GppOps::OpId).
inline constexpr std::uint32_t GPP_NOP = 0;
inline constexpr std::uint32_t GPP_IGNORE_INST_TO = 6;

// Instruction codes (GppInsts::InstId).
inline constexpr std::uint32_t INSTR_NOP = 0;
inline constexpr std::uint32_t INSTR_WRITE = 1;
inline constexpr std::uint32_t INSTR_READ = 2;
inline constexpr std::uint32_t INSTR_DELAY = 3;
inline constexpr std::uint32_t INSTR_WAIT_FOR_BIT_SET = 4;
inline constexpr std::uint32_t INSTR_WAIT_FOR_BIT_CLEAR = 5;
inline constexpr std::uint32_t INSTR_AND_VAL = 6;
inline constexpr std::uint32_t INSTR_OR_VAL = 7;
inline constexpr std::uint32_t INSTR_SET_BITFIELD = 8;
inline constexpr std::uint32_t INSTR_WAIT_FOR_BIT_PATTERN = 9;
inline constexpr std::uint32_t INSTR_TEST_IF_ZERO_AND_SET = 10;
inline constexpr std::uint32_t INSTR_TEST_IF_NOT_ZERO_AND_SET = 11;
inline constexpr std::uint32_t INSTR_CALL_FUNC = 12;
inline constexpr std::uint32_t INSTR_TEST_FUNC_RET_VALUE = 13;

inline constexpr std::size_t MaxInstParams = 5;

// Parameters per instruction code, indexed by InstId. The count is not written
// into the stream, so a reader has to take it from this table.
inline constexpr std::size_t InstParamCount[] = {0, 2, 2, 1, 3, 3, 2, 2, 3, 4, 5, 5, 5, 1};

// Last record plus its zero padding always fill this many bytes.
inline constexpr std::size_t GppTailBlock = 32;

// Fixed call address used by the FPGA test sequence.
inline constexpr std::uint32_t ShowHex = 0x26C1;

} // namespace PokeScript
