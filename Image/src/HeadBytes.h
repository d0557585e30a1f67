#pragma once
// Parsing header files. A header file is refused when it is shorter than a
// header or than the patch package that its reserved-area descriptor
// announces; nothing is allocated by the announced size.
#include <memory>
#include <span>
#include <string>

#include "Image/ImageHead.h"

namespace Image {

// A new header parsed from the front of bytes, or null (after an error line
// naming path) when the bytes are too short. Bytes after the header and its
// package are ignored.
std::shared_ptr<ImageHead> ParseHeadBytes(std::span<const std::uint8_t> bytes, const std::string& path);

} // namespace Image
