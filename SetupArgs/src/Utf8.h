#pragma once
// UTF-8 checks shared by the ini reader and the CJK guard.
#include <cstddef>
#include <optional>
#include <string_view>

namespace SetupArgs::detail {

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or no
// value when the whole text is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// Decodes the sequence at text[pos]; advances pos past it. An ill-formed
// sequence yields no value and advances pos by one byte.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos);

} // namespace SetupArgs::detail
