#pragma once
// UTF-8 checks of outside text: the ini reader, the CJK guard, JSON files.
#include <cstddef>
#include <optional>
#include <string_view>

namespace SharedDefs {

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or no
// value when the whole text is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// Decodes the sequence at text[pos]; advances pos past it. An ill-formed
// sequence yields no value and advances pos by one byte.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos);

} // namespace SharedDefs
