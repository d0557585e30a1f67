#pragma once
// The header flag word (header offset 24). Byte 0:
//   bit 0 QSPI pull-up, bit 1 dribble download enable, bit 2 dribble
//   current-valid, bits 3-6 spare, bit 7 header and body digests are SHA-224.
// Bytes 1 to 3 are kept as read and are 0 in every word the system builds.
#include "Image/ByteHelpers.h"

#include <cstdint>
#include <span>

namespace Image {

struct ImageHeadReserve0 {
    std::uint8_t byte0_bit0_pullup_qspi = 0;
    std::uint8_t byte0_bit6_3 = 0; // four bits
    std::uint8_t byte0_bit7_is_sha224 = 0;
    std::uint8_t byte0_bit1_dribble_dld_en = 0;
    std::uint8_t byte0_bit1_dribble_cur_valid = 0; // bit 2, despite the name
    // Derived from the fields above; kept current by from_bytes() and the
    // setters. to_bytes() writes nothing, so shared headers serialise safely.
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;
    std::uint32_t reserved0 = 0;

    // Assembles byte0 and reserved0 and returns reserved0 little-endian.
    // Throws std::out_of_range when byte0_bit6_3 is above 15 or
    // byte0_bit7_is_sha224 above 1.
    Bytes to_bytes() const;
    // Splits the first 4 bytes into the fields (byte0 follows at to_bytes());
    // throws std::out_of_range on fewer bytes, changing nothing.
    void from_bytes(std::span<const std::uint8_t> data);

    // The setters keep only the lowest bit of their arguments.
    void set_pullup_qspi(int val);
    void update_dribble_cfg(int dribble_dld_en, int dribble_dld_valid);
    void set_is_sha224(int is224);
    int get_is_sha224() const { return byte0_bit7_is_sha224; }

private:
    std::uint8_t Byte0() const;
    std::uint32_t Word() const;
    void Refresh();
};

} // namespace Image
