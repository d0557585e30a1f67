#pragma once
// The typed read of one configuration key. Every loader reads its keys
// through it: an absent section or key, a value whose "%" references cannot
// be expanded, or a text that is not a number of the asked kind gives back
// the caller's default unchanged, after the info line
// "CfgGetOpt except:section[<section>] and option[<option>]".
//
// datatype (compared exactly, case included):
//   "int"   decimal integer (sign, digits, blanks around), 0 to 0xFFFFFFFF
//   "hex"   hexadecimal integer (sign, optional 0x/0X), 0 to 0xFFFFFFFF
//   "bool"  decimal integer as for "int", not masked; 1 when it is 1, else 0
//   "float" decimal floating-point number
//   other   the value text as the document holds it (loaders pass "str")
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "SetupArgs/IniFile.h"

namespace SetupArgs {

// An "int" or "hex" value that is negative or wider than 32 bits. Cutting
// it to 32 bits would burn at another address or size a flash wrongly, so
// the read refuses it (after an error line naming section, key and value)
// and the load that asked for it fails.
class CfgRangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read value or a default: no value, an integer, a floating-point number
// or a text.
using CfgValue = std::variant<std::monostate, int64_t, double, std::string>;

CfgValue CfgGetOpt(const IniFile& cfg, const std::string& section, const std::string& option,
                   const CfgValue& dflt, std::string_view datatype);

// Typed forms of the same read. Integers of "int" and "hex" are 0 to
// 0xFFFFFFFF (others throw CfgRangeError); the default comes back as passed
// (-1 stays -1).
int64_t CfgGetInt(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt);
int64_t CfgGetHex(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt);
int64_t CfgGetBool(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt);
double CfgGetFloat(const IniFile& cfg, const std::string& section, const std::string& option, double dflt);
std::string CfgGetStr(const IniFile& cfg, const std::string& section, const std::string& option,
                      const std::string& dflt);
// "int", "hex" or "bool" with a default that may be no value.
std::optional<int64_t> CfgGetNumOr(const IniFile& cfg, const std::string& section, const std::string& option,
                                   std::optional<int64_t> dflt, std::string_view datatype);

} // namespace SetupArgs
