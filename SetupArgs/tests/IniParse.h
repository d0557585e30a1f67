#pragma once
// A document read from a text, for the tests that start from one.
#include <string_view>

#include "SetupArgs/IniFile.h"

namespace SetupArgs::ini_test {

inline IniFile Parse(std::string_view text) {
    IniFile ini;
    ini.ReadString(text);
    return ini;
}

} // namespace SetupArgs::ini_test
