#pragma once
// Small functions of the main component that other parts lean on: its logger,
// the hex rendering of bytes for logs, the command line's exception kind, the
// converters of numeric command-line values and of burn addresses, and three
// logging helpers.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Journal/LogMgr.h"
#include "Journal/LogNames.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// Logger name of the component's free functions, and its version text.
inline constexpr const char* ModName = Journal::LogNames::Main;
inline constexpr const char* BurnCoreVersion = "1.0";

// The component logger (ModName), registered on first use.
Journal::CModLog& Log();

// "b'" + "\xNN" per byte + "'": the one rendering of bytes in every log.
using SharedDefs::trans;

// The command line's exception kind; the command-line entry and the host
// entry catch it. This component never raises it itself.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // message + " (result was 0x..)" with result in lowercase hexadecimal
    // without leading zeros ("-0x.." for a negative result).
    static FatalError WithResult(const std::string& message, long long result);
};

// A number whose base the text gives: blanks around, an optional sign, then
// "0x"/"0o"/"0b" (either case) or decimal without leading zeros; single
// underscores may stand between digits and after a prefix. Throws
// std::invalid_argument for any other text and for a value outside 64 bits.
std::int64_t arg_auto_int(const std::string& x);

// A hexadecimal number (optional "0x"), sign and underscores as above.
// Throws std::invalid_argument for no such number and "<text> large than
// int32" above 0xFFFFFFFF. Negative values come back as they are.
std::int64_t StringToInt(const std::string& strVar);

// StringToInt for a flash address or length: additionally refuses a
// negative value with std::invalid_argument "<text> is negative".
std::uint32_t StringToAddrLen(const std::string& strVar);

// A configured burn address as the 32-bit word an image record holds; an
// absent one is 0.
inline std::uint32_t BurnAddrWord(const std::optional<std::int64_t>& v) {
    return static_cast<std::uint32_t>(v.value_or(0));
}

// Logs "lib svn rev: <rev>,<build>" at debug level when the build supplied
// both texts (BURN_LIB_REV_INFO, BURN_LIB_BUILD_INFO); never fails outward.
void show_svn_version();
// Logs the version text "1.0" at info level.
void version(const SharedDefs::ParaArgs& args);
// Logs " lineno: <lineno> " at info level through the logger named modName.
void TestLog(const std::string& modName, const std::string& lineno);

} // namespace BurnCore
