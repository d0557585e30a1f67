// Header files as the image records read them: a file shorter than a header
// or than the patch package it announces is refused; a header that is read
// writes back as the front of the file, package included.
#include "HeadBytes.h"
#include "Image/ImageConsts.h"
#include "QuietLogs.h"
#include "Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using Fuzz::Require;
using Image::ImageHead;

namespace {

std::uint32_t Le32(std::span<const std::uint8_t> b) {
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Bytes the file must hold: the header, and the package it announces.
std::uint64_t Needed(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < ImageHead::HeadSize) return ImageHead::HeadSize;
    const bool announces = Le32(bytes.subspan(256)) == Image::WTPRESERVEDAREAID;
    return ImageHead::HeadSize + (announces ? Le32(bytes.subspan(260)) : 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto head = Image::ParseHeadBytes(bytes, "fuzz_head.bin");
    if (!head) {
        Require(size < Needed(bytes), "only a file too short for its header and package is refused");
        return 0;
    }
    const auto written = head->to_bytes();
    Require(written.size() == Needed(bytes), "a header read from a file carries the whole package it announces");
    Require(std::equal(written.begin(), written.end(), bytes.begin()),
            "a header read from a file writes back as the front of the file");
    return 0;
}
