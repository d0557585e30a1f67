#pragma once
// Texts given on the board's command line that stand for bytes on the line
// (an AT command, a reply): C-style escapes \r \n \t \\ and \xHH, so that
// line ends and any byte fit in one argument.
#include <string>

#include "SharedDefs/Bytes.h"

namespace SimBoard {

// Throws std::invalid_argument for an unknown escape or a \x without two hex
// digits.
SharedDefs::Bytes Unescape(const std::string& text);

} // namespace SimBoard
