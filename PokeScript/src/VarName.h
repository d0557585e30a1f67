#pragma once
// Trace labels: the identifier a call site passes, as text.
#include <optional>
#include <string>
#include <string_view>

namespace PokeScript {

// argument_text is the source text of the argument; it yields that text when it
// is one plain identifier (blanks around allowed), and no value otherwise.
std::optional<std::string> varname(std::string_view argument_text);

} // namespace PokeScript

// POKESCRIPT_VARNAME(INSTR_WRITE) gives "INSTR_WRITE"; POKESCRIPT_VARNAME(1 + 2) no value.
#define POKESCRIPT_VARNAME(p) ::PokeScript::varname(#p)
