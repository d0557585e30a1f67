#pragma once
// The typed read of one configuration key. Every loader reads its keys
// through it. An absent section or key gives back the caller's default
// unchanged, after the info line
// "CfgGetOpt except:section[<section>] and option[<option>]". A key that is
// present but cannot be read (a text that is not a number of the asked kind,
// a "%" that is neither "%%" nor a reference) is never taken silently: the
// caller's CfgOnBad says whether the default is used after a warning or the
// load is refused.
//
// datatype (compared exactly, case included):
//   "int"   decimal integer (sign, digits, blanks around), 0 to 0xFFFFFFFF
//   "hex"   hexadecimal integer (sign, optional 0x/0X), 0 to 0xFFFFFFFF
//   "bool"  decimal integer of at most 32 bits either sign; 1 when it is
//           1, else 0 (a value other than 0 and 1 with a warning)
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

// What a read does with a key that is present but whose value does not serve.
enum class CfgOnBad {
    // An unreadable value gives the default, with a warning naming section,
    // key, text and the value used instead. An "int" or "hex" value that is
    // negative or wider than 32 bits is refused: cut to 32 bits it would be
    // another number than the one written.
    Warn,
    // A board or a file is at stake (addresses, sizes, storages, image
    // identifiers, paths): an unreadable value is refused as a value that
    // does not fit 32 bits is.
    Refuse,
    // A key whose negative values the loader takes as their 32-bit image:
    // as Warn, except that an "int" or "hex" value from -2^31 to -1 keeps
    // its low 32 bits (-1 reads as 4294967295). Values beyond that are
    // refused as under Warn.
    Wrap,
    // A range the loader clamps from above: as Wrap, and a value beyond 32
    // bits either way reads as 0xFFFFFFFF, with a warning naming key and
    // text, so that the clamp takes it for too large and logs it too.
    Clamp,
};

// A value refused by the read. The read has logged the error line naming
// section, key and text; the load that asked for it fails.
class CfgRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read value or a default: no value, an integer, a floating-point number
// or a text.
using CfgValue = std::variant<std::monostate, int64_t, double, std::string>;

CfgValue CfgGetOpt(const IniFile& cfg, const std::string& section, const std::string& option,
                   const CfgValue& dflt, std::string_view datatype, CfgOnBad onBad = CfgOnBad::Warn);

// Typed forms of the same read. Integers of "int" and "hex" are 0 to
// 0xFFFFFFFF; the default comes back as passed (-1 stays -1).
int64_t CfgGetInt(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                  CfgOnBad onBad = CfgOnBad::Warn);
int64_t CfgGetHex(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                  CfgOnBad onBad = CfgOnBad::Warn);
int64_t CfgGetBool(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                   CfgOnBad onBad = CfgOnBad::Warn);
double CfgGetFloat(const IniFile& cfg, const std::string& section, const std::string& option, double dflt);
std::string CfgGetStr(const IniFile& cfg, const std::string& section, const std::string& option,
                      const std::string& dflt, CfgOnBad onBad = CfgOnBad::Warn);
// "int", "hex" or "bool" with a default that may be no value.
std::optional<int64_t> CfgGetNumOr(const IniFile& cfg, const std::string& section, const std::string& option,
                                   std::optional<int64_t> dflt, std::string_view datatype,
                                   CfgOnBad onBad = CfgOnBad::Warn);

// The warning for a present value that is not read as written: section,
// key, the text, what is wrong with it and the value used instead. For
// loaders that convert a text themselves.
void CfgWarnUnreadable(const std::string& section, const std::string& option, const std::string& text,
                       const std::string& problem, const std::string& used);

} // namespace SetupArgs
