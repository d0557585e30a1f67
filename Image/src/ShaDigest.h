#pragma once
// SHA-256, or SHA-224 when is224, of a byte string (32 or 28 bytes).
#include "Image/ByteReaders.h"

namespace Image {

Bytes ShaDigest(std::span<const std::uint8_t> data, bool is224);

} // namespace Image
