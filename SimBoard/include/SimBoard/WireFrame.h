#pragma once
// The boot download protocol as the board sees it: command codes, the host's
// command frames and the board's replies in both framings.
//
// Boot ROM framing: command, sequence, CD, 32, 32-bit length, data, and for a
// data block a 32-bit additive checksum of everything before it. Replies:
// command, sequence, CD, 32, status, 8-bit length, data.
// Agent framing: the length is 24 bits with a CRC-8 in the fourth byte, and
// every frame and reply ends in a CRC-32 (counting the CRC-8 byte as zero in
// host frames).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "SharedDefs/Bytes.h"

namespace SimBoard {

using SharedDefs::Bytes;

enum class Framing { Rom, Agent };
const char* FramingName(Framing f);

inline constexpr std::uint8_t kCid = 0xCD;
inline constexpr std::uint8_t kNcid = 0x32;
inline constexpr std::uint8_t kLoaderCid = 0x4C;
inline constexpr std::uint8_t kLoaderNcid = 0xB3;
inline constexpr std::uint8_t kAck = 0;
inline constexpr std::uint8_t kNack = 1;

namespace Cmd {
inline constexpr std::uint8_t GetVersion = 0x20;
inline constexpr std::uint8_t SelImage = 0x21;
inline constexpr std::uint8_t Verify = 0x22;
inline constexpr std::uint8_t DataHead = 0x31;
inline constexpr std::uint8_t Data = 0x32;
inline constexpr std::uint8_t Done = 0x3A;
inline constexpr std::uint8_t Disconnect = 0x40;
inline constexpr std::uint8_t AssMem = 0x50;
inline constexpr std::uint8_t WriteMem = 0x51;
inline constexpr std::uint8_t ReadMem = 0x52;
} // namespace Cmd

// Codes the board puts in a NACK (the tool's result code numbering).
namespace NackCode {
inline constexpr std::uint32_t CommandId = 0x81;
inline constexpr std::uint32_t Crc = 0x9A;
inline constexpr std::uint32_t LenCrc = 0x9B;
inline constexpr std::uint32_t Sequence = 0x9C;
} // namespace NackCode

// Image identifiers the boot ROM knows by itself.
inline constexpr std::uint32_t kHeaderId = 0x54494D48; // TIMH
inline constexpr std::uint32_t kAgentId = 0x4F424D49;  // OBMI

// Four-byte words on the line.
inline constexpr std::uint8_t kRomPreamble[4] = {0x00, 0xD3, 0x02, 0x2B};
inline constexpr std::uint8_t kAgentPreamble[4] = {0xAA, 0xD3, 0x02, 0x2B};
inline constexpr std::uint8_t kResetMarker[4] = {0x2B, 0x02, 0xD3, 0xEE};
// What a boot ROM already in its download protocol may answer a preamble with.
inline constexpr std::uint8_t kEstabAnswer[10] = {0x00, 0xD3, 0x02, 0x2B, 0x01, 0x04, 0x81, 0x00, 0x00, 0x00};

// Lower-case names used by fault rules and the event log ("data", "done", ...);
// an unknown code is "0x" and two hex digits.
std::string CommandName(std::uint8_t code);
std::optional<std::uint8_t> CommandCode(std::string_view name);
bool IsDownloadCommand(std::uint8_t code);

// The four letters of an image id, first letter in the top byte ("TIMH"), or
// eight hex digits when they are not all letters and digits.
std::string IdText(std::uint32_t id);

struct HostFrame {
    Framing framing = Framing::Rom;
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    std::uint8_t cid = 0;
    std::uint8_t ncid = 0;
    std::uint32_t length = 0; // as declared in the header
    Bytes data;
    Bytes raw; // the frame as it arrived
};

struct Reply {
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    std::uint8_t cid = kCid;
    std::uint8_t ncid = kNcid;
    std::uint8_t status = kAck;
    Bytes data;
};

// A reply to the frame: its command, and its sequence or, for a data block,
// the sequence plus one (a NACK too, or the host would not read its code).
Reply MakeReply(const HostFrame& f, std::uint8_t status, Bytes data = {});
Reply MakeNack(const HostFrame& f, std::uint32_t code);
Bytes EncodeReply(const Reply& r, Framing framing);
// The six-byte reply head (command, sequence, cid, ncid, status, length)
// followed by the data; the loader's replies share it.
Bytes ReplyHeadAndData(const std::uint8_t (&head)[6], const Bytes& data);

// A host command frame, as the tool should send it; tests and fuzz seeds build
// their input with it.
Bytes EncodeHostFrame(Framing framing, std::uint8_t command, std::uint8_t sequence,
                      std::span<const std::uint8_t> data, std::uint8_t cid = kCid, std::uint8_t ncid = kNcid);

} // namespace SimBoard
