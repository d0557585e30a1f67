/*
 * Implements the component's small helpers: a logger that registers on first use, the FatalError
 * message format, and number-text converters. The converters are built on
 * SharedDefs::ParseNumberText with two syntaxes, one for the command line's auto-base values and
 * one for hexadecimal words. StringToAddrLen layers on StringToInt, which layers on the hex
 * syntax. The rest are logging helpers.
 */
#include "setup/Utilities.h"

#include "Journal/ComponentLog.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

Journal::CModLog& Log() {
    static const Journal::ComponentLog log(ModName, Journal::Registration::OnFirstUse);
    return log();
}

FatalError FatalError::WithResult(const std::string& message, long long result) {
    // The magnitude is computed in unsigned arithmetic so that the most negative long long still
    // negates correctly. For example, -255 yields " (result was -0xff)".
    const unsigned long long magnitude =
        result < 0 ? 0ULL - static_cast<unsigned long long>(result) : static_cast<unsigned long long>(result);
    return FatalError(message + SharedDefs::StrFormat(" (result was %s0x%llx)", result < 0 ? "-" : "", magnitude));
}

namespace {

// What the command line's numeric values may look like.
const SharedDefs::NumberSyntax kAutoBase{.base = 10, .prefixes = "xob", .underscores = true, .leadingZeros = false};
const SharedDefs::NumberSyntax kHexWord{.base = 16, .prefixes = "x", .underscores = true};

[[noreturn]] void Refuse(const std::string& text) {
    throw std::invalid_argument("invalid number text: '" + text + "'");
}

} // namespace

std::int64_t arg_auto_int(const std::string& x) {
    const auto n = SharedDefs::ParseNumberText(x, kAutoBase);
    // Unparsable text and text that overflows while parsing both get the same refusal message.
    if (!n || n->overflow) Refuse(x);
    if (const auto v = n->Int64()) return *v;
    throw std::invalid_argument("invalid number text: '" + x + "' (out of range)");
}

std::int64_t StringToInt(const std::string& strVar) {
    const auto n = SharedDefs::ParseNumberText(strVar, kHexWord);
    if (!n) Refuse(strVar);
    // Any positive number above 32 bits gets the one message, however long.
    if (!n->negative && (n->overflow || n->magnitude > 0xFFFFFFFFULL))
        throw std::invalid_argument(strVar + " large than int32");
    // Negative values that fit in 64 bits pass through unchanged; only positive values carry the
    // 32-bit limit.
    if (const auto v = n->Int64()) return *v;
    // Only a negative number gets here. An overflow during parsing is refused plainly; otherwise
    // the magnitude lies outside the int64 range.
    if (n->overflow) Refuse(strVar);
    throw std::invalid_argument("invalid number text: '" + strVar + "' (out of range)");
}

std::uint32_t StringToAddrLen(const std::string& strVar) {
    // Example: "1000" is read as hexadecimal and gives 4096, while "-1" throws "-1 is negative".
    const std::int64_t value = StringToInt(strVar);
    if (value < 0) throw std::invalid_argument(strVar + " is negative");
    // StringToInt has already refused anything above 0xFFFFFFFF, so this cast loses no bits.
    return static_cast<std::uint32_t>(value);
}

void show_svn_version() {
#if defined(BURN_LIB_REV_INFO) && defined(BURN_LIB_BUILD_INFO)
    try {
        // Any exception is swallowed so that this start-up step never fails.
        Log().logDebug(SharedDefs::StrFormat("lib svn rev: %s", BURN_LIB_REV_INFO) + "," + BURN_LIB_BUILD_INFO);
    } catch (...) {
    }
#endif
}

void version(const SharedDefs::ParaArgs&) { Log().log(BurnCoreVersion); }

void TestLog(const std::string& modName, const std::string& lineno) {
    Journal::LogMgr::Instance().ModLog(modName).log(SharedDefs::StrFormat(" lineno: %s ", lineno.c_str()));
}

} // namespace BurnCore
