#pragma once
// The texts of the logging set-up itself go to standard output, not through a
// logger (a logger may not exist yet).
#include <string>

namespace Journal {

void PrintLine(const std::string& text);

} // namespace Journal
