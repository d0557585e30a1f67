#pragma once
// The fields of a reply frame as the boot download and the loader command
// protocols read it off the port, both in the same layout:
//
//   command, sequence, CID, NCID, status, length byte n, the data, and in
//   agent framing a 4-byte CRC-32 (little-endian) of everything before it.
//
// Each protocol's reply record adds how it reads and judges a frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "SharedDefs/Bytes.h"

namespace SharedDefs {

struct RspFields {
    std::uint8_t Command = 0;
    std::uint8_t Sequence = 0;
    std::uint8_t CID = 0;
    std::uint8_t NCID = 0;
    std::uint8_t Status = 0;
    std::uint8_t Lenth = 0; // the length byte as received
    std::optional<Bytes> Data;
    std::uint32_t FCS = 0;
    std::uint32_t NackErrorCode = 0; // the peer's refusal code
    std::size_t readfixlen = 0;      // bytes the fixed-part read returned (0: nothing came)

    // Every field 0, no data.
    void Reset();
    // The six fixed-part fields from the first six bytes of msgFix.
    void UnpackFix(std::span<const std::uint8_t> msgFix);
    void UnpackData(std::span<const std::uint8_t> msgData);
    // FCS from the first four bytes, little-endian; throws std::out_of_range
    // on fewer.
    void UnpackFCS(std::span<const std::uint8_t> fcsData);
    // The frame rebuilt from the fields, with the FCS trailer or without.
    Bytes FrameBytes(bool withFcs) const;
};

} // namespace SharedDefs
