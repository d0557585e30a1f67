#pragma once
// The digest of an image body for a header that is being built, refused when
// the body does not fit the header's 32-bit size field.
#include <cstdint>
#include <string>

#include "SharedDefs/ShaDigest.h"

namespace Image {

// The largest body a header's size field can describe.
inline constexpr std::uint64_t kMaxBodySize = 0xFFFFFFFFu;

// 0 with out filled; FileNotExistErr when the body cannot be read;
// ImageToBigError (after an error line naming who and the file) when it is
// larger than kMaxBodySize, tested before any byte is read so a huge body
// costs nothing; FileCheckErr (after an error line naming who and the file)
// when the body changed while it was read.
int DigestBodyForHead(const char* who, const std::string& path, bool is224, SharedDefs::FileDigest& out);

} // namespace Image
