#pragma once
// The loader command protocol as the board's agent sees it: command and
// extended command codes, refusal codes, the sync word and the reply frame.
//
// Host frames are agent-framing frames (24-bit length with CRC-8, CRC-32 with
// byte 7 counted as zero) carrying the loader's id pair. A reply is command,
// sequence, CID, NCID, status, length byte, data, CRC-32 of all before it;
// an accepted flash block read carries 65536 data bytes behind the length
// byte 0xFA.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "SimBoard/WireFrame.h"

namespace SimBoard {

namespace LoaderCmd {
inline constexpr std::uint8_t Erase = 0x10;
inline constexpr std::uint8_t MemRead = 0x21;
inline constexpr std::uint8_t MemWrite = 0x22;
inline constexpr std::uint8_t BlockRead = 0x24;
inline constexpr std::uint8_t Uuid = 0x25;
inline constexpr std::uint8_t Fetch = 0x26;
inline constexpr std::uint8_t EFuseRead = 0x31;
inline constexpr std::uint8_t EFuseBurn = 0x32;
inline constexpr std::uint8_t BurnOne = 0x42;
inline constexpr std::uint8_t BurnStatus = 0x44;
inline constexpr std::uint8_t KeepAlive = 0xA1;
inline constexpr std::uint8_t SysReset = 0xAA;
inline constexpr std::uint8_t Nego = 0xDC;
inline constexpr std::uint8_t Extend = 0xE0;
} // namespace LoaderCmd

// Second-level codes, the first word of an extended command's data.
namespace ExtCmd {
inline constexpr std::uint32_t TermMode = 0x100;
inline constexpr std::uint32_t RunTimeCfg = 0x101;
inline constexpr std::uint32_t TurnSecDld = 0x110;
inline constexpr std::uint32_t ExtErase = 0x140;
inline constexpr std::uint32_t ExtBurn = 0x142;
} // namespace ExtCmd

// Refusal codes of the agent (the tool's result code numbering).
namespace LoaderNack {
inline constexpr std::uint32_t StorageId = 0x3E;    // no identifier to read
inline constexpr std::uint32_t Unknown = 0x80;      // not a command the agent knows
inline constexpr std::uint32_t CommandId = 0x81;    // wrong id pair
inline constexpr std::uint32_t Parameter = 0x82;    // a field out of range or malformed
inline constexpr std::uint32_t NotNegotiated = 0xDF; // secure context not set up yet
} // namespace LoaderNack

inline constexpr std::uint8_t kSyncWord[4] = {0xCD, 0xD3, 0x02, 0x2B};
// The length byte that stands for a 64 KiB block read reply.
inline constexpr std::uint8_t kBlockMarker = 0xFA;
inline constexpr std::size_t kBlockLen = 0x10000;
// The data of an accepted system reset: "rsp." and four 0x5A.
inline constexpr std::uint8_t kResetAck[8] = {0x72, 0x73, 0x70, 0x2E, 0x5A, 0x5A, 0x5A, 0x5A};
// The other form a resetting agent answers in ("ZzZzZzZz"), the zzzz fault.
inline constexpr std::uint8_t kResetZz[8] = {0x5A, 0x7A, 0x5A, 0x7A, 0x5A, 0x7A, 0x5A, 0x7A};
inline constexpr std::size_t kEFuseLen = 148;
inline constexpr std::size_t kEFuseHashed = 116;

// Names in fault rules and the log. An extended command frame is named by its
// second-level code ("runtimecfg"); "extend" when that code is unknown.
std::string LoaderCommandName(std::uint8_t code);
std::string LoaderFrameName(const HostFrame& f);
bool IsLoaderName(std::string_view name);

struct LoaderReply {
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    std::uint8_t cid = kLoaderCid;
    std::uint8_t ncid = kLoaderNcid;
    std::uint8_t status = kAck;
    Bytes data;
    // The length byte when it is not the data's length (the block marker).
    std::optional<std::uint8_t> lengthByte;
};

// Throws std::length_error for more than 255 data bytes without a length byte.
Bytes EncodeLoaderReply(const LoaderReply& r);

} // namespace SimBoard
