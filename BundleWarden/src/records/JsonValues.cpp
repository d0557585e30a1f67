/*
 * Reads the image-info file into an ordered JSON object once the text has passed its checks, and
 * turns member values into 64-bit integers. Every refusal is a thrown exception whose text names
 * the key and what is wrong with it. JsonFailureCause and InfoFileHint turn a caught exception
 * into the cause and the advice that LogUnusableInfoFile logs and notes as a configuration refusal
 * with FileCheckErr.
 */
#include "JsonValues.h"

#include <limits>
#include <stdexcept>

#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "ModLog.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/Utf8.h"

namespace BundleWarden {

Json ReadJsonObjectFile(const std::string& path) {
    const std::string data = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    // A file of nothing but blanks is refused as "empty" before the UTF-8 check and the parser
    // run.
    if (data.find_first_not_of(" \t\r\n") == std::string::npos) throw JsonInputError("empty");
    // bad is the offset, counted from 0, of the first byte that is not valid UTF-8.
    if (const auto bad = SharedDefs::FirstInvalidUtf8(data))
        throw JsonInputError("not UTF-8 at byte " + std::to_string(*bad));
    // The parser would skip a byte-order mark silently; the format has none.
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) throw std::runtime_error("unexpected UTF-8 byte-order mark");
    Json doc = ParseJsonBounded(data);
    if (!doc.is_object()) throw std::runtime_error("top level of " + path + " is not an object");
    return doc;
}

namespace {

[[noreturn]] void NumberNeeded(const Json& value, const char* key) {
    // A float gets "a whole number"; a text, boolean, null or container gets "a number".
    throw JsonInputError(std::string("key ") + key + (value.is_number_float() ? ": a whole number" : ": a number") +
                         " is needed, got " + RenderJson(value));
}

[[noreturn]] void OutOfRange(const char* key) { throw JsonInputError(std::string("key ") + key + ": out of range"); }

} // namespace

int64_t JsonToInt(const Json& value, const char* key) {
    // is_number_integer is also true for unsigned values, so those are left to the branch below,
    // which checks their range.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        // An unsigned value such as 9223372036854775808 is one past the int64 maximum, so it falls
        // through to OutOfRange.
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
    } else if (value.is_string()) {
        const auto parsed = SharedDefs::ParseNumberText(value.get_ref<const std::string&>(), SharedDefs::kDecimalText);
        if (parsed && parsed->Int64()) return *parsed->Int64();
        // A text that parses but has no 64-bit form reaches OutOfRange below; only a text that
        // does not parse at all is reported as "a number is needed".
        if (!parsed) NumberNeeded(value, key);
    } else {
        NumberNeeded(value, key);
    }
    OutOfRange(key);
}

int64_t JsonIntegerIn(const Json& value, int64_t lo, int64_t hi, const char* key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            if (u <= static_cast<uint64_t>(hi) && static_cast<int64_t>(u) >= lo) return static_cast<int64_t>(u);
        } else {
            const int64_t v = value.get<int64_t>();
            if (v >= lo && v <= hi) return v;
        }
        OutOfRange(key);
    }
    // Floats, texts, booleans, null and containers all end here; unlike JsonToInt, no decimal text
    // is accepted.
    NumberNeeded(value, key);
}

std::string JsonFailureCause(const std::exception& failure) {
    // Parser failures get the prefix "not JSON: "; any other exception's what() is passed on
    // unchanged.
    if (dynamic_cast<const Json::parse_error*>(&failure)) return std::string("not JSON: ") + failure.what();
    return failure.what();
}

namespace {

// What to write in place of what the file holds.
std::string InfoFileHint(const std::exception& failure) {
    // A text fault such as a NUL byte carries its own advice from the fault that JsonTextError was
    // built from.
    if (const auto* text = dynamic_cast<const JsonTextError*>(&failure)) return text->hint();
    if (dynamic_cast<const Json::parse_error*>(&failure))
        return "mend the JSON at the place named (a comma, quote or bracket missing or too many)";
    return "mend the image-info file as the cause says (the package extractor writes it)";
}

} // namespace

void LogUnusableInfoFile(const char* op, const std::string& path, const std::exception& failure) {
    const std::string cause = JsonFailureCause(failure);
    ModLog().logError(SharedDefs::StrFormat("%s image-info file %s cannot be used: %s", op, path.c_str(),
                                            cause.c_str()));
    SharedDefs::NoteConfigRefusal("image-info file " + path + " cannot be used: " + cause, InfoFileHint(failure),
                                  SharedDefs::FileCheckErr);
}

std::string RenderJson(const Json& value) {
    // An indent of -1 gives one-line output, and the replace handler substitutes bytes that are
    // not UTF-8 instead of throwing, so a log line can always be built.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace BundleWarden
