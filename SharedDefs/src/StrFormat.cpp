/*
 * Formats printf-style arguments into a std::string; a failed or empty format gives "".
 */
#include "SharedDefs/StrFormat.h"

#include <cstdarg>
#include <cstdio>

namespace SharedDefs {

std::string StrFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // vsnprintf also writes a terminator, so one extra byte is allotted and then cut off.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    return out;
}

} // namespace SharedDefs
