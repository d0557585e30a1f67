#pragma once
// Blank trimming of texts read from files and the command line.
#include <string_view>

namespace SharedDefs {

// Space, tab, line feed, vertical tab, form feed and carriage return: the
// blanks of the C locale.
inline constexpr std::string_view kBlanks = " \t\n\v\f\r";

// s without the blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view s, std::string_view blanks = kBlanks) {
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

} // namespace SharedDefs
