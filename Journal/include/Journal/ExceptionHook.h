#pragma once
// Rendering of failures for the log: the exception's type and its what().
#include <exception>
#include <string>

namespace Journal {

class Logger;

// "std::runtime_error: disk full"; "unknown exception" for a failure that is
// not a std::exception; the empty text for a null pointer.
std::string DescribeException(std::exception_ptr failure);
std::string DescribeException(const std::exception& failure);

// Error hook for failures that nothing caught: writes one error-level record
// "Uncaught exception" with the failure rendered after it, and returns.
// Nothing installs it.
void handleException(std::exception_ptr failure, Logger& logger);

} // namespace Journal
