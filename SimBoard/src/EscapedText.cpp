#include "SimBoard/EscapedText.h"

#include <stdexcept>

namespace SimBoard {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A return of -1 marks a non-hex character for the caller's check.
    return -1;
}
} // namespace

SharedDefs::Bytes Unescape(const std::string& text) {
    SharedDefs::Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(static_cast<std::uint8_t>(text[i]));
            continue;
        }
        // Stepping i moves it onto the escape letter; a trailing backslash has no letter to step
        // onto.
        if (++i == text.size()) throw std::invalid_argument("a lone backslash ends " + text);
        switch (text[i]) {
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        case 'x': {
            // Bounds are checked before each read, so an \x near the end throws instead of reading
            // past the text. For example, \x4a yields 4*16+10 = 74, and i then skips both digits.
            const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw std::invalid_argument("\\x wants two hex digits in " + text);
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            i += 2;
            break;
        }
        default: throw std::invalid_argument(std::string("unknown escape \\") + text[i] + " in " + text);
        }
    }
    return out;
}

} // namespace SimBoard
