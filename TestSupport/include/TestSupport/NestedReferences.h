#pragma once
// Ini text whose "%(name)s" references nest: v0 holds base, each further
// v<i> refers eight times to v<i-1>. With ten levels and a base of 64 bytes,
// under 600 bytes of text would expand to gigabytes.
#include <string>

namespace TestSupport {

inline std::string NestedReferences(const std::string& header, const std::string& base, int levels = 10) {
    std::string text = header + "v0 = " + base + "\n";
    for (int i = 1; i < levels; ++i) {
        text += "v" + std::to_string(i) + " = ";
        for (int k = 0; k < 8; ++k) text += "%(v" + std::to_string(i - 1) + ")s";
        text += "\n";
    }
    return text;
}

} // namespace TestSupport
