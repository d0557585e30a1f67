/*
 * Range checks that throw CellRangeError, and a little-endian byte writer whose calls chain; each
 * value is checked against its width before any byte is appended.
 */
#include "SharedDefs/CellWriter.h"

#include "SharedDefs/StrFormat.h"

namespace SharedDefs {

void CheckCellWidth(std::int64_t value, int bytes, const char* field) {
    // Negative values never fit; 8 bytes or more take any nonnegative value, which also avoids a
    // 64-bit shift. 300 in 1 byte fails, because 300 >> 8 is 1.
    const bool fits = value >= 0 && (bytes >= 8 || static_cast<std::uint64_t>(value) >> (8 * bytes) == 0);
    if (!fits)
        throw CellRangeError(StrFormat("%s %lld does not fit %d byte(s)", field, static_cast<long long>(value), bytes));
}

void CheckCellBits(std::int64_t value, int bits, const char* field) {
    if (value < 0 || value >> bits != 0)
        throw CellRangeError(StrFormat("%s %lld does not fit %d bit(s)", field, static_cast<long long>(value), bits));
}

CellWriter& CellWriter::Uint(std::int64_t value, int bytes, const char* field) {
    CheckCellWidth(value, bytes, field);
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    return *this;
}

CellWriter& CellWriter::Raw(std::span<const std::uint8_t> bytes) {
    PutBytes(out, bytes);
    return *this;
}

CellWriter& CellWriter::Zeros(std::size_t count) {
    out.insert(out.end(), count, 0);
    return *this;
}

} // namespace SharedDefs
