#include "VarName.h"

namespace PokeScript {

namespace {
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
} // namespace

std::optional<std::string> varname(std::string_view argument_text) {
    while (!argument_text.empty() && IsBlank(argument_text.front()))
        argument_text.remove_prefix(1);
    while (!argument_text.empty() && IsBlank(argument_text.back()))
        argument_text.remove_suffix(1);
    if (argument_text.empty() || !IsIdentStart(argument_text.front()))
        return std::nullopt;
    for (char c : argument_text)
        if (!IsIdentChar(c))
            return std::nullopt;
    return std::string(argument_text);
}

} // namespace PokeScript
