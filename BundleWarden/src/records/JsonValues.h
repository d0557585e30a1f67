#pragma once
// Reading the image-info file and taking values out of it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "SharedDefs/JsonText.h"

namespace BundleWarden {

using Json = nlohmann::ordered_json;

// Objects and arrays inside one another, the top level counted: deeper
// documents are refused, so that nothing that walks a tree runs out of stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// A document or a value that cannot be used; what() is the cause as the
// line refusing the file gives it: "empty", "not UTF-8 at byte 7" (counted
// from 0), "a NUL byte at byte 7", "nested deeper than 64 levels", "key addr:
// a number is needed, got \"x\"", "key flashsize: out of range".
class JsonInputError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class JsonNestingError : public JsonInputError {
public:
    using JsonInputError::JsonInputError;
};

// A NUL byte, or bytes after the document (SharedDefs/JsonText.h): what()
// names the offset, hint() what to write instead.
class JsonTextError : public JsonInputError {
public:
    explicit JsonTextError(SharedDefs::JsonTextFault fault)
        : JsonInputError(fault.text), hint_(std::move(fault.hint)) {}
    const std::string& hint() const { return hint_; }

private:
    std::string hint_;
};

// One JSON document and nothing after it; members keep their order. Throws
// JsonTextError for a NUL byte anywhere or bytes after the document,
// nlohmann's parse_error for text that is not UTF-8 JSON, JsonNestingError
// beyond kMaxJsonDepth and JsonInputError for a name given twice in one
// object ("key \"addr\": given twice in one object"): which of the two was
// meant cannot be told.
Json ParseJsonBounded(std::string_view text);

// The whole file parsed as one JSON document whose top level is an object.
// Throws SharedDefs::InputFileError when the file cannot be taken (not a
// regular file, larger than the cap of text files); JsonInputError when it
// holds nothing but blanks or a byte that is not UTF-8, and as above; also
// when it starts with a byte-order mark or its top level is not an object.
Json ReadJsonObjectFile(const std::string& path);

// The value of member key taken as an integer: an integer unchanged, or a
// text holding a decimal whole number (blanks around and a sign allowed).
// Throws JsonInputError for any other value, a number written with a
// fraction or an exponent and booleans included, and for values beyond 64
// bits.
int64_t JsonToInt(const Json& value, const char* key);

// The value of member key as a JSON integer (no fraction, no text) within
// [lo, hi]; throws JsonInputError otherwise.
int64_t JsonIntegerIn(const Json& value, int64_t lo, int64_t hi, const char* key);

// Why a document or value could not be used, for a line: the cause of a
// JsonInputError, nlohmann's own text of a parse failure, else what().
std::string JsonFailureCause(const std::exception& failure);

// The error line "<op> image-info file <path> cannot be used: <cause>",
// and the same cause with what to write noted for the command's closing
// line (FileCheckErr, the code every stage refuses the file with).
void LogUnusableInfoFile(const char* op, const std::string& path, const std::exception& failure);

// The value as compact JSON text for log lines; bytes that are not UTF-8
// are replaced.
std::string RenderJson(const Json& value);

} // namespace BundleWarden
