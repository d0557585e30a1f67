#pragma once
// Constants of the boot download protocol: reply frame sizes, the identity
// byte pairs, image identifier words and command codes.
#include <cstdint>

#include "SharedDefs/ErrorCodes.h"

namespace Download {

// Reply frame: fixed part, CRC-32 trailer (agent framing), largest valid data.
inline constexpr std::size_t RspFixLen = 6;
inline constexpr std::size_t RspCrcLen = 4;
inline constexpr std::uint8_t MaxRspDataLen = 12;
// Status of a refusal, and the result the reply check gives for one.
inline constexpr int NACK = 1;

// Identity bytes of this protocol, and those of the loader protocol that the
// agent's answer to a done command may carry.
inline constexpr std::uint8_t CIDV = 0xCD;
inline constexpr std::uint8_t NCIDV = 0x32;
inline constexpr std::uint8_t LPCCIDV = 0x4C;
inline constexpr std::uint8_t LPCNCIDV = 0xB3;

// Image identifier words: four letters, the first in the top byte.
inline constexpr std::uint32_t TIMIDENTIFIER = 0x54494D48; // every image header
inline constexpr std::uint32_t OBMIDENTIFIER = 0x4F424D49; // the agent's body
inline constexpr std::uint32_t OBSIDENTIFIER = 0x4F425349;
inline constexpr std::uint32_t DKBIDENTIFIER = 0x444B4249;

inline constexpr int PreambleNoRspErr = SharedDefs::PreambleNoRspErr;

// Command codes.
inline constexpr std::uint8_t GetVersionCmd = 0x20;
inline constexpr std::uint8_t SelImageCmd = 0x21;
inline constexpr std::uint8_t VerifyImageCmd = 0x22;
inline constexpr std::uint8_t DataHeadCmd = 0x31;
inline constexpr std::uint8_t DownloadDataCmd = 0x32;
inline constexpr std::uint8_t DoneCmd = 0x3A;
inline constexpr std::uint8_t DisconnectCmd = 0x40;
inline constexpr std::uint8_t DldAssMemAddrCmd = 0x50;
inline constexpr std::uint8_t DldWriteMemCmd = 0x51;
inline constexpr std::uint8_t DldReadMemCmd = 0x52;

} // namespace Download
