/*
 * Turns the source text of a macro argument into a trace label, accepting only a single ASCII
 * identifier once the blanks around it are trimmed.
 */
#include "VarName.h"

#include "SharedDefs/Blanks.h"

namespace PokeScript {

namespace {
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
} // namespace

std::optional<std::string> varname(std::string_view argument_text) {
    argument_text = SharedDefs::TrimBlanks(argument_text);
    // Empty text or text starting with a digit, such as "0x10", gives no value.
    if (argument_text.empty() || !IsIdentStart(argument_text.front()))
        return std::nullopt;
    for (char c : argument_text)
        if (!IsIdentChar(c))
            return std::nullopt;
    return std::string(argument_text);
}

} // namespace PokeScript
