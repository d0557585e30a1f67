#pragma once
// Small helpers for building expected byte strings in the tests.
#include "Image/ByteHelpers.h"

#include <initializer_list>

namespace ImageTest {

using Image::Bytes;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

inline Bytes Slice(const Bytes& b, std::size_t from, std::size_t len) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + len));
}

} // namespace ImageTest
