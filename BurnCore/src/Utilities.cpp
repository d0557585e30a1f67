/*
 * Reads and checks the number texts that configuration and command lines carry, and provides the
 * module's shared logger, byte translation and version lines. SplitSign trims blanks and takes one
 * sign, ParseDigits reads the digits of one base, and Signed fits the magnitude into a signed
 * 64-bit value. arg_auto_int picks the base from a 0x, 0o or 0b prefix and otherwise reads
 * decimal. StringToInt always reads hex and refuses positives above 32 bits; StringToAddrLen
 * builds on it and also refuses negatives. Every refusal is a std::invalid_argument that quotes
 * the text.
 */
#include "BurnCore/Utilities.h"

#include <cctype>
#include <limits>
#include <optional>
#include <span>

#include "SharedDefs/StrFormat.h"

namespace BurnCore {

Journal::CModLog& Log() {
    // The static initializer runs once per process, so the module is added to the log manager
    // before its first ModLog lookup.
    static const bool registered = [] {
        Journal::LogMgr::Instance().AddMod(ModName);
        return true;
    }();
    (void)registered;
    return Journal::LogMgr::Instance().ModLog(ModName);
}

std::string trans(std::string_view bytes) {
    return PokeScript::trans(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

FatalError FatalError::WithResult(const std::string& message, long long result) {
    // The magnitude is formed in unsigned arithmetic, so the most negative value is negated
    // without overflow; -16 gives " (result was -0x10)".
    const unsigned long long magnitude =
        result < 0 ? 0ULL - static_cast<unsigned long long>(result) : static_cast<unsigned long long>(result);
    return FatalError(message + SharedDefs::StrFormat(" (result was %s0x%llx)", result < 0 ? "-" : "", magnitude));
}

namespace {

// The parts of a number text once blanks and sign are gone.
struct NumberText {
    bool negative = false;
    std::string_view body;
};

// A sign with nothing after it, as in " - ", has an empty body and yields no value; "+-5" keeps
// "-5", which ParseDigits then refuses.
std::optional<NumberText> SplitSign(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    NumberText n;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    n.body = s;
    return n;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is at least every base used here, so any character that is not a digit or letter fails
    // the d >= base test.
    return 99;
}

// Digits of one base with single underscores between them (and, after a
// prefix, before the first). No value for a malformed text or one beyond
// 64 bits; tooLarge, when given, tells the second apart.
std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base, bool leadingUnderscoreOk,
                                         bool* tooLarge = nullptr) {
    // Only after a prefix may one underscore lead, as in "0x_ff"; "1__2" and "1_" are refused by
    // the checks that follow.
    if (leadingUnderscoreOk && !digits.empty() && digits.front() == '_') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    bool lastWasDigit = false, overflow = false;
    for (char c : digits) {
        if (c == '_') {
            if (!lastWasDigit) return std::nullopt;
            lastWasDigit = false;
            continue;
        }
        const int d = DigitValue(c);
        if (d >= base) return std::nullopt;
        // value * base + d fits only when value <= (max - d) / base. Scanning goes on after an
        // overflow, so a later bad character still reports malformed text rather than tooLarge.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / base) overflow = true;
        else value = value * base + d;
        lastWasDigit = true;
    }
    if (!lastWasDigit) return std::nullopt;
    if (overflow) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    return value;
}

std::int64_t Signed(const NumberText& n, std::uint64_t magnitude, const std::string& text) {
    constexpr std::uint64_t maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!n.negative && magnitude <= maxPos) return static_cast<std::int64_t>(magnitude);
    // A negative magnitude of up to 2^63 wraps through 0 - magnitude to the matching int64,
    // INT64_MIN included.
    if (n.negative && magnitude <= maxPos + 1) return static_cast<std::int64_t>(0 - magnitude);
    throw std::invalid_argument("invalid number text: '" + text + "' (out of range)");
}

[[noreturn]] void Refuse(const std::string& text) {
    throw std::invalid_argument("invalid number text: '" + text + "'");
}

bool HasPrefix(std::string_view body, char lower) {
    return body.size() >= 2 && body[0] == '0' && std::tolower(static_cast<unsigned char>(body[1])) == lower;
}

} // namespace

std::int64_t arg_auto_int(const std::string& x) {
    const auto n = SplitSign(x);
    if (!n) Refuse(x);
    std::optional<std::uint64_t> v;
    // The prefix letter is matched case-insensitively and the sign comes before it: "-0x10" gives
    // -16 and "0B101" gives 5.
    if (HasPrefix(n->body, 'x')) v = ParseDigits(n->body.substr(2), 16, true);
    else if (HasPrefix(n->body, 'o')) v = ParseDigits(n->body.substr(2), 8, true);
    else if (HasPrefix(n->body, 'b')) v = ParseDigits(n->body.substr(2), 2, true);
    else {
        // "007" is refused and "0" is accepted.
        v = ParseDigits(n->body, 10, false);
        // A decimal number may start with 0 only when it is zero.
        if (v && n->body.front() == '0' && *v != 0) v.reset();
    }
    if (!v) Refuse(x);
    return Signed(*n, *v, x);
}

std::int64_t StringToInt(const std::string& strVar) {
    const auto n = SplitSign(strVar);
    if (!n) Refuse(strVar);
    const bool prefixed = HasPrefix(n->body, 'x');
    bool tooLarge = false;
    // The text is hex even without a prefix, so "10" gives 16.
    const auto v = ParseDigits(prefixed ? n->body.substr(2) : n->body, 16, prefixed, &tooLarge);
    // Any positive number above 32 bits gets the one message, however long.
    const auto large = [&] { return std::invalid_argument(strVar + " large than int32"); };
    // A positive overflow gets the "large than int32" message, while a negative one falls through
    // to the generic refusal.
    if (!v && tooLarge && !n->negative) throw large();
    if (!v) Refuse(strVar);
    // "100000000" reads as 0x100000000, which is just past 0xFFFFFFFF and so is refused. Negatives
    // keep their full 64-bit range.
    if (!n->negative && *v > 0xFFFFFFFFULL) throw large();
    return Signed(*n, *v, strVar);
}

std::uint32_t StringToAddrLen(const std::string& strVar) {
    // The cast cannot truncate, because StringToInt caps positive values at 0xFFFFFFFF.
    const std::int64_t value = StringToInt(strVar);
    if (value < 0) throw std::invalid_argument(strVar + " is negative");
    return static_cast<std::uint32_t>(value);
}

void show_svn_version() {
#if defined(BURN_LIB_REV_INFO) && defined(BURN_LIB_BUILD_INFO)
    // A failure while logging the revision is swallowed, so the version line can never end a
    // command.
    try {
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
