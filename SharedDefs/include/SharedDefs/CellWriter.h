#pragma once
// Lays out the fields of a payload cell (a loader command's data, an
// information element) in wire order, little-endian. A value that does not
// fit its wire width is never cut or wrapped: the write throws
// CellRangeError, so the cell yields no bytes and no frame is sent.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "SharedDefs/Bytes.h"

namespace SharedDefs {

class CellRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Throws CellRangeError naming field when value is negative or needs more
// than bytes * 8 bits.
void CheckCellWidth(std::int64_t value, int bytes, const char* field);
// The same for a field of bits bits inside a byte.
void CheckCellBits(std::int64_t value, int bits, const char* field);

class CellWriter {
public:
    // Unsigned little-endian fields of 1 to 8 bytes.
    CellWriter& U8(std::int64_t value, const char* field) { return Uint(value, 1, field); }
    CellWriter& U24(std::int64_t value, const char* field) { return Uint(value, 3, field); }
    CellWriter& U32(std::int64_t value, const char* field) { return Uint(value, 4, field); }
    CellWriter& Uint(std::int64_t value, int bytes, const char* field);
    CellWriter& Raw(std::span<const std::uint8_t> bytes);
    CellWriter& Zeros(std::size_t count);

    const Bytes& bytes() const { return out; }
    Bytes Take() { return std::move(out); }

private:
    Bytes out;
};

} // namespace SharedDefs
