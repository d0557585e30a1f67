#pragma once
// Local time as text, for log lines, file names and records.
#include <cstdint>
#include <string>

namespace SharedDefs {

// Seconds since the epoch in local time by a strftime format; "" when the
// time cannot be converted or the text is empty.
std::string LocalTimeText(std::int64_t secs, const char* format = "%Y-%m-%d %H:%M:%S");

} // namespace SharedDefs
