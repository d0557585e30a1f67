#pragma once
// The three small fixed-size records that frame an image header: the version
// block at offset 0, the control info at offset 20 and the reserved-area
// descriptor at offset 256. Each writes its fields little-endian in table order;
// from_bytes reads the leading bytes of a buffer and throws std::out_of_range,
// changing nothing, when the buffer is shorter than the record.
#include "Image/ByteHelpers.h"
#include "Image/ImageConsts.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Image {

struct VersionInfo {
    static constexpr std::size_t Size = 16;

    std::uint32_t version = 0x10000001;
    std::uint32_t identifier = TIMIDENTIFIER;
    std::uint32_t date = 0x20180507; // read as hex digits: 2018-05-07
    std::uint32_t oemreserve = 0;

    Bytes to_bytes() const;
    void from_bytes(std::span<const std::uint8_t> data);
    std::size_t lenth() const { return Size; }
};

struct CtlInfo {
    static constexpr std::size_t Size = 4;

    std::uint8_t hashtype = 0xEE; // 0xAA, 0xDD or 0xEE
    std::uint8_t loadtype = 0;
    // 0: no agent rate; else bit 15 set and bits 0-14 the rate in units of 100 baud.
    std::uint16_t baudratectrl = 0;

    Bytes to_bytes() const;
    void from_bytes(std::span<const std::uint8_t> data);
};

struct ReservedArea {
    static constexpr std::size_t Size = 16;

    std::uint32_t ReservedAreaId = 0;   // WTPRESERVEDAREAID announces a patch package
    std::uint32_t ReservedAreaSize = 0; // bytes appended behind the header
    std::uint64_t Reserved0_1 = 0;

    Bytes to_bytes() const;
    void from_bytes(std::span<const std::uint8_t> data);
    std::size_t lenth() const { return Size; }
};

} // namespace Image
