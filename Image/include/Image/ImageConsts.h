#pragma once
// Identifier words of image headers and images, the reserved-area id of a boot
// patch package, and the logger name of the Image component. The letters in the
// comments are the word read from its most significant byte; a serialised header
// holds the bytes in the reverse order.
#include <cstdint>
#include <string_view>

#include "Journal/LogNames.h"

namespace Image {

inline constexpr std::uint32_t TIMIDENTIFIER = 0x54494D48;    // TIMH: image header
inline constexpr std::uint32_t OBMIDENTIFIER = 0x4F424D49;    // OBMI: agent and bootloader
inline constexpr std::uint32_t OBSIDENTIFIER = 0x4F425349;    // OBSI: second-stage bootloader
inline constexpr std::uint32_t DKBIDENTIFIER = 0x444B4249;    // DKBI: system
inline constexpr std::uint32_t CPBIDENTIFIER = 0x43504249;    // CPBI: CP system
inline constexpr std::uint32_t FLEXIDENTIFIER = 0x464C5849;   // FLXI: flex images
inline constexpr std::uint32_t PKGFLXIDENTIFIER = 0x464C5849; // FLXI: package flex images (same word)
inline constexpr std::uint32_t WTPRESERVEDAREAID = 0x4F505448; // OPTH: patch package behind the header

inline constexpr std::string_view ModName = Journal::LogNames::Image;

} // namespace Image
