#pragma once
// printf-style formatting into a std::string. Log and message texts of this
// system are written with printf conversions ("0x%08x", "%d", "%s"), so one
// helper keeps them exact everywhere.
#include <string>

namespace SharedDefs {

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace SharedDefs
