#pragma once
// What an ini document holds, as a flat list to compare: every section
// (DEFAULT first), then each of its own keys and stored value, in order.
#include <string>
#include <vector>

#include "SetupArgs/IniFile.h"

namespace TestSupport {

inline std::vector<std::string> IniContents(const SetupArgs::IniFile& ini) {
    std::vector<std::string> out;
    std::vector<std::string> sections = ini.Sections();
    sections.insert(sections.begin(), std::string(SetupArgs::IniFile::DefaultSection));
    for (const std::string& s : sections) {
        out.push_back("[" + s + "]");
        for (const std::string& k : ini.OwnOptions(s)) out.insert(out.end(), {k, ini.GetRaw(s, k)});
    }
    return out;
}

} // namespace TestSupport
