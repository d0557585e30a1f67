#pragma once
// The memory address guards of memory reads and writes, and the hex dump of
// transferred data. Addresses and lengths are 64-bit: the last refused range
// ends at 2^32 and Addr + Len must not wrap.
#include <cstdint>
#include <span>
#include <string>

namespace LoaderCalls {

// CmdParaError when [Addr, Addr + Len) starts inside a range of
// TqMemHoleList or runs into one from below, else 0. Logs nothing.
int RwMemAddrCheck(std::uint64_t Addr, std::uint64_t Len);
// 0 for an address of the test window (top byte 0xFF), else CmdParaError.
int RwMemAddrTestMagicCheck(std::uint64_t Addr, std::uint64_t Len);
// The most bytes a memory write at Addr can carry before the guards above
// refuse a piece: up to the next range of TqMemHoleList (0 inside one), or
// up to 2^32 in the test window.
std::uint64_t MemWriteRoom(std::uint64_t Addr);

// The first word of Data (up to 4 bytes) last byte first, as hex digits.
std::string ConvertWord(std::span<const std::uint8_t> Data);
// Up to four words from the start of Data, each after four blanks; a line of
// fewer than 16 bytes stops after the word that holds its last byte.
std::string ConvertLine(std::span<const std::uint8_t> Data);
// While TraceCfgRawData is on: "Data:", then one debug line per 16 bytes,
// "0x%08x: " with the line's address and ConvertLine. Empty data gives no
// address line.
void DumpData(const std::string& ModName, std::uint64_t Addr, std::span<const std::uint8_t> Data);

} // namespace LoaderCalls
