#pragma once
// Rendering of failures for the log and the console: the failure's cause in
// words, never a C++ type name (an operator reads these lines).
#include <exception>
#include <string>

namespace Journal {

class Logger;

// What the failure says ("disk full" for a std::runtime_error("disk full"));
// a stop as the stop lines say it ("stopped by SIGTERM"), an exhausted
// memory as "out of memory"; "unknown exception" for a failure that is not
// a std::exception; the empty text for a null pointer.
std::string DescribeException(std::exception_ptr failure);
std::string DescribeException(const std::exception& failure);

// Error hook for failures that nothing caught: writes one error-level record
// "Uncaught exception" with the failure rendered after it, and returns.
// Nothing installs it.
void handleException(std::exception_ptr failure, Logger& logger);

} // namespace Journal
