/*
 * Turns raw head-file bytes into a shared ImageHead, or logs and returns null when they hold less
 * than the header plus any announced package.
 */
#include "HeadBytes.h"

#include "ImageLog.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

std::shared_ptr<ImageHead> ParseHeadBytes(std::span<const std::uint8_t> bytes, const std::string& path) {
    const std::size_t need = ImageHead::BytesNeeded(bytes);
    // For short input BytesNeeded answers the bare header size, so this one comparison covers both
    // cases.
    if (bytes.size() < need) {
        ImgLog().logError(SharedDefs::StrFormat("head file %s too short: %zu bytes, the header needs %zu",
                                                path.c_str(), bytes.size(), need));
        return nullptr;
    }
    auto head = std::make_shared<ImageHead>();
    head->from_bytes(bytes);
    return head;
}

} // namespace Image
