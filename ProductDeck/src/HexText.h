#pragma once
#include <cstdint>
#include <string>

namespace ProductDeck {

// Reads a base-16 integer text: white space around it, an optional sign and
// an optional "0x"/"0X" prefix, then at least one hex digit of either case.
// Throws std::invalid_argument on anything else, std::out_of_range past 64 bits.
std::int64_t ParseHexText(const std::string& text);

} // namespace ProductDeck
