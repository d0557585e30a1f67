#pragma once
// The vocabulary of the loader command protocol spoken with the agent: frame
// lengths and markers, the fixed command identity pair, command and extended
// command codes, fetch instructions, reset reply lengths and the memory
// ranges that reads and writes must not touch. Fixed for the process.
#include <array>
#include <cstdint>
#include <utility>

namespace LoaderCalls {

// Reply frame.
inline constexpr std::size_t RspFixLen = 6; // command, sequence, CID, NCID, status, length
inline constexpr std::size_t RspCrcLen = 4;
inline constexpr int NACK = 1;
inline constexpr std::size_t MaxRspDataLen = 256;
// An accepted flash block read reply carries this length byte and 64 KiB.
inline constexpr std::uint8_t FlhBlkRdRspFakeLen = 0xFA;
inline constexpr std::size_t MaxRspFlhBlkRdDataLen = 65536;
// Data lengths of the replies that accept and refuse a system reset.
inline constexpr std::size_t LpcSysResetAckRspCellLen = 8;
inline constexpr std::size_t LpcSysResetNackRspDataLen = 4;

// The fixed command identity pair, sent until a secure negotiation chose the
// line's own pair; NCID is the complement of CID.
inline constexpr std::uint8_t LPC_ORG_CIDV = 0x4C;
inline constexpr std::uint8_t LPC_ORG_NCIDV = 0xB3;

// Image identifiers, the values of the shared ones.
inline constexpr std::uint32_t TIMIDENTIFIER = 0x54494D48;
inline constexpr std::uint32_t OBMIDENTIFIER = 0x4F424D49;
inline constexpr std::uint32_t DKBIDENTIFIER = 0x444B4249;

// Command codes (byte 0 of a frame; the reply repeats it).
inline constexpr std::uint8_t LpcFlashErase = 0x10;
inline constexpr std::uint8_t LpcMemRead = 0x21;
inline constexpr std::uint8_t LpcMemWrite = 0x22;
inline constexpr std::uint8_t LpcFlhBlkRead = 0x24;
inline constexpr std::uint8_t LPCFlhUUIDRd = 0x25;
inline constexpr std::uint8_t LPCMiscFetch = 0x26;
inline constexpr std::uint8_t LpcEFuseRead = 0x31;
inline constexpr std::uint8_t LpcEFuseBurn = 0x32;
inline constexpr std::uint8_t LpcBurnOne = 0x42;
inline constexpr std::uint8_t LpcGetBurnStatus = 0x44;
inline constexpr std::uint8_t LpcSysReset = 0xAA;
inline constexpr std::uint8_t LpcSecDldCtxNego = 0xDC;
inline constexpr std::uint8_t LpcTransExtendCmd = 0xE0;

// Extended command codes: the first word of an 0xE0 command's data.
inline constexpr std::uint32_t LpcETCSwtRstToPwDn = 0x100;
inline constexpr std::uint32_t LpcETCRunTmCfg = 0x101;
inline constexpr std::uint32_t LpcETCTurnSecDld = 0x110;
inline constexpr std::uint32_t LpcETCErsExtFlh = 0x140;
inline constexpr std::uint32_t LpcETCBurnExtImg = 0x142;

// Instructions of the miscellaneous fetch.
inline constexpr std::uint32_t MiscFetchChipIDInst = 1;
inline constexpr std::uint32_t MiscFetchFbDevVerInst = 2;

// Address ranges [start, end) that memory reads and writes must not touch,
// in the order they are tested. The last one ends beyond 32 bits.
inline constexpr std::array<std::pair<std::uint64_t, std::uint64_t>, 6> TqMemHoleList{{
    {0x100000, 0x400000},
    {0x444000, 0x800000},
    {0x44180000, 0x80000000},
    {0x90000000, 0xE0000000},
    {0x20000000, 0x44000000},
    {0xF0000000, 0x100000000},
}};

} // namespace LoaderCalls
