#pragma once
// A readable account of where two byte strings part: the offset and a window
// of hex around it, the first differing byte in brackets. Frames run to
// kilobytes, so only the neighbourhood of the difference is shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace TestSupport {

namespace detail {

// Bytes [from, to) of b in hex, the byte at `at` bracketed ("[--]" when b
// ends there), with "..." where the window cuts b.
inline std::string HexWindow(std::span<const std::uint8_t> b, std::size_t at, std::size_t from,
                             std::size_t to) {
    std::string out = from > 0 ? "..." : "";
    char hex[8];
    for (std::size_t i = from; i < std::min(to, b.size()); ++i) {
        std::snprintf(hex, sizeof hex, i == at ? " [%02x]" : " %02x", b[i]);
        out += hex;
    }
    if (at >= b.size()) out += " [--]";
    if (to < b.size()) out += " ...";
    return out;
}

} // namespace detail

// "" when the two are equal; otherwise the first differing offset, both
// lengths and both windows.
inline std::string HexDiff(std::span<const std::uint8_t> expected,
                           std::span<const std::uint8_t> actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t at =
        static_cast<std::size_t>(std::mismatch(expected.begin(), expected.begin() + common,
                                               actual.begin())
                                     .first -
                                 expected.begin());
    if (at == common && expected.size() == actual.size()) return "";
    constexpr std::size_t kContext = 8;
    const std::size_t from = at > kContext ? at - kContext : 0;
    const std::size_t to = at + kContext + 1;
    return "bytes differ at offset " + std::to_string(at) + " (expected " +
           std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           ")\n  expected:" + detail::HexWindow(expected, at, from, to) +
           "\n  actual:  " + detail::HexWindow(actual, at, from, to);
}

} // namespace TestSupport
