/*
 * Maps the header's 32-bit reserved word onto named fields. Byte 0 carries the QSPI pull-up in bit
 * 0, the dribble enable in bit 1, the dribble valid flag in bit 2, a 4-bit field in bits 3 to 6
 * and the SHA-224 flag in bit 7; bytes 1 to 3 are kept whole. Each setter masks its input to one
 * bit and calls Refresh so that byte0 and reserved0 follow the fields. from_bytes goes the other
 * way and splits a read word into fields.
 */
#include "Image/FlagWord.h"

#include "RecordChecks.h"

#include <stdexcept>

namespace Image {

// With pull-up 1, SHA-224 1 and every other field 0, this yields 0x81.
std::uint8_t ImageHeadReserve0::Byte0() const {
    return static_cast<std::uint8_t>((byte0_bit0_pullup_qspi & 1) | (byte0_bit6_3 & 0xF) << 3 |
                                     (byte0_bit7_is_sha224 & 1) << 7 |
                                     (byte0_bit1_dribble_dld_en & 1) << 1 |
                                     (byte0_bit1_dribble_cur_valid & 1) << 2);
}

std::uint32_t ImageHeadReserve0::Word() const {
    return static_cast<std::uint32_t>(Byte0()) | static_cast<std::uint32_t>(byte1) << 8 |
           static_cast<std::uint32_t>(byte2) << 16 | static_cast<std::uint32_t>(byte3) << 24;
}

void ImageHeadReserve0::Refresh() {
    byte0 = Byte0();
    reserved0 = Word();
}

// The output is built from the fields, not from the cached reserved0.
Bytes ImageHeadReserve0::to_bytes() const {
    if (byte0_bit6_3 > 0xF || byte0_bit7_is_sha224 > 1)
        throw std::out_of_range("ImageHeadReserve0 bit field wider than its bits");
    Bytes out;
    SharedDefs::PutLe32(out, Word());
    return out;
}

// Each field is masked to its bit width, so from_bytes followed by to_bytes returns the same 4
// bytes.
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
    byte0 = reserved0 & 0xFF;
}

void ImageHeadReserve0::set_pullup_qspi(int val) {
    byte0_bit0_pullup_qspi = val & 1;
    Refresh();
}

void ImageHeadReserve0::update_dribble_cfg(int dribble_dld_en, int dribble_dld_valid) {
    byte0_bit1_dribble_dld_en = dribble_dld_en & 1;
    byte0_bit1_dribble_cur_valid = dribble_dld_valid & 1;
    Refresh();
}

void ImageHeadReserve0::set_is_sha224(int is224) {
    byte0_bit7_is_sha224 = is224 & 1;
    Refresh();
}

} // namespace Image
