#pragma once
// The typed reads of the configuration load, in the forms the section readers
// need. Each goes through CfgGetOpt: an absent key yields the default after
// "CfgGetOpt except:...", a present one that cannot be read is handled as
// onBad says.
#include <cstdint>
#include <optional>
#include <string>

#include "CfgGetOpt.h"
#include "SetupArgs/IniFile.h"

namespace SetupArgs::cfgread {

inline bool HasSec(const IniFile& c, const std::string& sec) { return c.HasSection(sec); }
inline bool HasKey(const IniFile& c, const std::string& sec, const std::string& key) {
    return c.HasOption(sec, key);
}

// "int": decimal, masked to 32 bits.
int64_t Int(const IniFile& c, const std::string& sec, const std::string& key, int64_t def,
            CfgOnBad onBad = CfgOnBad::Warn);
// "hex": base 16 with or without 0x, masked to 32 bits.
int64_t Hex(const IniFile& c, const std::string& sec, const std::string& key, int64_t def,
            CfgOnBad onBad = CfgOnBad::Warn);
// "bool": 1 for the integer 1, 0 for any other integer.
int64_t Bool(const IniFile& c, const std::string& sec, const std::string& key, int64_t def,
             CfgOnBad onBad = CfgOnBad::Warn);
// A skip flag: "bool" whose unreadable value is refused, since a
// guessed 0 would burn an image the user meant to leave out.
int64_t SkipFlag(const IniFile& c, const std::string& sec, const std::string& key);
// "bool" read with no number as its default: none when unreadable.
std::optional<int64_t> BoolOrNone(const IniFile& c, const std::string& sec, const std::string& key);
// A time limit in whole seconds: def when the key is absent; a value that is
// no whole number from 1 up is refused with an error line and gives def.
int64_t TimeLimit(const IniFile& c, const std::string& sec, const std::string& key, int64_t def);
// "str": the value as the reader gives it.
std::string Str(const IniFile& c, const std::string& sec, const std::string& key, const std::string& def,
                CfgOnBad onBad = CfgOnBad::Warn);
// A configured path: "str" with the empty text as default; an unreadable one
// is refused.
std::string Path(const IniFile& c, const std::string& sec, const std::string& key);

// Occurrences of pat in text, counted without overlap.
int CountOf(const std::string& text, const std::string& pat);

// One hexadecimal number: blanks around it, optional 0x or 0X, then one or
// more hex digits; no sign. None for anything else or a value above int64.
std::optional<int64_t> ParseHexNumber(const std::string& text);

} // namespace SetupArgs::cfgread
