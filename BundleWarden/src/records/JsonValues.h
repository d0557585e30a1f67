#pragma once
// Reading the image-info file and taking values out of it.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace BundleWarden {

using Json = nlohmann::ordered_json;

// The whole file parsed as one JSON document whose top level is an object;
// members keep their order. Throws when the file cannot be read, starts with
// a byte-order mark, is not UTF-8 JSON or its top level is not an object.
Json ReadJsonObjectFile(const std::string& path);

// A value taken as an integer: an integer unchanged, a number with a
// fraction truncated toward zero, a text holding a decimal whole number
// (blanks around and a sign allowed). Throws std::invalid_argument for any
// other value, booleans included, and for values beyond 64 bits.
int64_t JsonToInt(const Json& value);

// A JSON integer (no fraction, no text) within [lo, hi]; throws otherwise.
int64_t JsonIntegerIn(const Json& value, int64_t lo, int64_t hi, const char* what);

// The value as compact JSON text for log lines; bytes that are not UTF-8
// are replaced.
std::string RenderJson(const Json& value);

} // namespace BundleWarden
