#pragma once
// The texts of the logging set-up itself go to standard output, not through a
// logger (a logger may not exist yet).
#include <cstdio>
#include <string>

namespace Journal {

// Writes text and its line end in one piece: other threads' writes to the
// same stream never land inside the line.
void WriteLine(std::FILE* stream, const std::string& text);

void PrintLine(const std::string& text);

} // namespace Journal
