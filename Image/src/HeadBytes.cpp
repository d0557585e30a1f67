#include "HeadBytes.h"

#include "ImageLog.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

std::shared_ptr<ImageHead> ParseHeadBytes(std::span<const std::uint8_t> bytes, const std::string& path) {
    std::size_t need = ImageHead::HeadSize;
    if (bytes.size() >= need) {
        // The reserved-area descriptor is the last record of the header.
        ReservedArea area;
        area.from_bytes(bytes.subspan(ImageHead::HeadSize - ReservedArea::Size));
        if (area.ReservedAreaId == WTPRESERVEDAREAID) need += area.ReservedAreaSize;
    }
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
