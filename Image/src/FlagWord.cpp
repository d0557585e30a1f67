#include "Image/FlagWord.h"

#include "RecordChecks.h"

#include <stdexcept>

namespace Image {

Bytes ImageHeadReserve0::to_bytes() const {
    if (byte0_bit6_3 > 0xF || byte0_bit7_is_sha224 > 1)
        throw std::out_of_range("ImageHeadReserve0 bit field wider than its bits");
    byte0 = static_cast<std::uint8_t>((byte0_bit0_pullup_qspi & 1) | byte0_bit6_3 << 3 |
                                      byte0_bit7_is_sha224 << 7 |
                                      (byte0_bit1_dribble_dld_en & 1) << 1 |
                                      (byte0_bit1_dribble_cur_valid & 1) << 2);
    reserved0 = static_cast<std::uint32_t>(byte0) | static_cast<std::uint32_t>(byte1) << 8 |
                static_cast<std::uint32_t>(byte2) << 16 | static_cast<std::uint32_t>(byte3) << 24;
    Bytes out;
    PokeScript::PutLe32(out, reserved0);
    return out;
}

void ImageHeadReserve0::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("ImageHeadReserve0", data, 4);
    reserved0 = getint32(data);
    byte0_bit0_pullup_qspi = reserved0 & 1;
    byte0_bit1_dribble_dld_en = (reserved0 >> 1) & 1;
    byte0_bit1_dribble_cur_valid = (reserved0 >> 2) & 1;
    byte0_bit6_3 = (reserved0 >> 3) & 0xF;
    byte0_bit7_is_sha224 = (reserved0 & 0x80) >> 7;
    byte1 = (reserved0 >> 8) & 0xFF;
    byte2 = (reserved0 >> 16) & 0xFF;
    byte3 = (reserved0 >> 24) & 0xFF;
}

void ImageHeadReserve0::set_pullup_qspi(int val) { byte0_bit0_pullup_qspi = val & 1; }

void ImageHeadReserve0::update_dribble_cfg(int dribble_dld_en, int dribble_dld_valid) {
    byte0_bit1_dribble_dld_en = dribble_dld_en & 1;
    byte0_bit1_dribble_cur_valid = dribble_dld_valid & 1;
}

void ImageHeadReserve0::set_is_sha224(int is224) { byte0_bit7_is_sha224 = is224 & 1; }

} // namespace Image
