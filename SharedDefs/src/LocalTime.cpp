/*
 * Formats seconds since the epoch as local time through strftime; any failure gives an empty
 * string.
 */
#include "SharedDefs/LocalTime.h"

#include <ctime>
#include <limits>

namespace SharedDefs {

std::string LocalTimeText(std::int64_t secs, const char* format) {
    if (secs < std::numeric_limits<std::time_t>::min() || secs > std::numeric_limits<std::time_t>::max()) return "";
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "";
    char buf[128];
    // strftime gives 0 when the text and its NUL pass 128 bytes, so an overlong result comes back
    // empty.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

} // namespace SharedDefs
