#pragma once
// Pre-made head files for the command-line tests: the header a signing
// station would hand over for a body file, made for a burn address.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "Image/ImageHead.h"
#include "SharedDefs/ShaDigest.h"
#include "TestSupport/TempDir.h"

namespace BurnCore::Testing {

// Writes head (a path inside folder) for the file body there: id, addr,
// the body's size and digest, or a digest of other bytes. Its path.
inline std::string WriteHeadFor(const TestSupport::TempDir& folder, const std::string& head, const std::string& body,
                                std::uint32_t id, std::uint32_t addr, bool ownDigest = true) {
    const std::string bytes = folder.Read(body);
    Image::ImageHead h;
    h.imgbody.imageid = id;
    h.imgbody.burnaddr = addr;
    h.imgbody.imagesize = static_cast<std::uint32_t>(bytes.size());
    const auto digest = SharedDefs::ShaDigest(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), ownDigest ? bytes.size() : 1));
    std::copy(digest.begin(), digest.end(), h.imgbody.hashv.begin());
    return folder.Write(head, h.to_bytes());
}

} // namespace BurnCore::Testing
