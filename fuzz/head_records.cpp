// The image header and its records read from any bytes: too few bytes throw
// std::out_of_range, and whatever is read writes back as the same bytes.
#include "Image/BodyDesc.h"
#include "Image/FlagWord.h"
#include "Image/HeadRecords.h"
#include "Image/ImageHead.h"
#include "Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

using Fuzz::Require;

namespace {

// A fresh record of type R read from the front of data; its bytes must be the
// ones it was read from.
template <typename R>
void RoundTrip(std::span<const std::uint8_t> data, std::size_t size, const char* what) {
    R record;
    try {
        record.from_bytes(data);
    } catch (const std::out_of_range&) {
        Require(data.size() < size, what);
        return;
    }
    Require(data.size() >= size, what);
    const auto bytes = record.to_bytes();
    Require(bytes.size() == size && std::equal(bytes.begin(), bytes.end(), data.begin()), what);
}

void HeadRoundTrip(std::span<const std::uint8_t> data) {
    Image::ImageHead head;
    try {
        head.from_bytes(data);
    } catch (const std::out_of_range&) {
        Require(data.size() < Image::ImageHead::HeadSize, "ImageHead refuses only a short buffer");
        return;
    }
    const auto bytes = head.to_bytes();
    Require(bytes.size() == head.lenth(), "ImageHead lenth() is the length of to_bytes()");
    Require(bytes.size() <= data.size() && std::equal(bytes.begin(), bytes.end(), data.begin()),
            "ImageHead writes back the bytes it was read from");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    RoundTrip<Image::VersionInfo>(bytes, Image::VersionInfo::Size, "VersionInfo");
    RoundTrip<Image::CtlInfo>(bytes, Image::CtlInfo::Size, "CtlInfo");
    RoundTrip<Image::ReservedArea>(bytes, Image::ReservedArea::Size, "ReservedArea");
    RoundTrip<Image::ImageHeadReserve0>(bytes, 4, "ImageHeadReserve0");
    RoundTrip<Image::ImagebodyInfo>(bytes, Image::ImagebodyInfo::Size, "ImagebodyInfo");
    HeadRoundTrip(bytes);
    return 0;
}
