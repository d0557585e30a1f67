#include "JsonValues.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "SharedDefs/InputFile.h"
#include "SharedDefs/NumberText.h"

namespace BundleWarden {

Json ReadJsonObjectFile(const std::string& path) {
    const std::string data = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    // The parser would skip a byte-order mark silently; the format has none.
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) throw std::runtime_error("unexpected UTF-8 byte-order mark");
    Json doc = ParseJsonBounded(data);
    if (!doc.is_object()) throw std::runtime_error("top level of " + path + " is not an object");
    return doc;
}

int64_t JsonToInt(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
    } else if (value.is_number_float()) {
        const double t = std::trunc(value.get<double>());
        // -2^63 is exact as a double; 2^63 is the first value beyond.
        if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) return static_cast<int64_t>(t);
    } else if (value.is_string()) {
        const auto parsed = SharedDefs::ParseNumberText(value.get_ref<const std::string&>(), SharedDefs::kDecimalText);
        if (parsed && parsed->Int64()) return *parsed->Int64();
        throw std::invalid_argument("not a decimal integer: " + RenderJson(value));
    }
    throw std::invalid_argument("not an integer: " + RenderJson(value));
}

int64_t JsonIntegerIn(const Json& value, int64_t lo, int64_t hi, const char* what) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            if (u <= static_cast<uint64_t>(hi) && static_cast<int64_t>(u) >= lo) return static_cast<int64_t>(u);
        } else {
            const int64_t v = value.get<int64_t>();
            if (v >= lo && v <= hi) return v;
        }
    }
    throw std::invalid_argument(std::string(what) + " is not an integer in range: " + RenderJson(value));
}

std::string RenderJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace BundleWarden
