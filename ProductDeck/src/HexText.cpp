/*
 * Wraps SharedDefs::ParseNumberText for hex text, turning a parse failure into invalid_argument
 * and a value beyond int64 into out_of_range, each quoting the text.
 */
#include "HexText.h"

#include <stdexcept>

#include "SharedDefs/NumberText.h"

namespace ProductDeck {

std::int64_t ParseHexText(const std::string& text) {
    const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kHexText);
    if (!n) throw std::invalid_argument("invalid literal for hex text: '" + text + "'");
    const auto value = n->Int64();
    if (!value) throw std::out_of_range("hex text out of range: '" + text + "'");
    return *value;
}

} // namespace ProductDeck
