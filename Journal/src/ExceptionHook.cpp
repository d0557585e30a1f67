#include "Journal/ExceptionHook.h"

#include "Journal/LogFacility.h"
#include "SharedDefs/UserBreak.h"

#include <new>
#include <string_view>

namespace Journal {

std::string DescribeException(const std::exception& failure) {
    if (dynamic_cast<const SharedDefs::UserBreak*>(&failure)) return "stopped by " + SharedDefs::BreakCause();
    if (dynamic_cast<const std::bad_alloc*>(&failure)) return "out of memory";
    const std::string_view what = failure.what();
    // The standard library's own failures (a bad cast, say) name their type
    // as their text: said as the tool's fault, without the namespace.
    if (what.empty()) return "a failure that gives no text";
    if (what.starts_with("std::")) return "an internal fault of the tool (" + std::string(what.substr(5)) + ")";
    return std::string(what);
}

std::string DescribeException(std::exception_ptr failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return "unknown exception";
    }
}

void handleException(std::exception_ptr failure, Logger& logger) {
    logger.error("Uncaught exception", failure);
}

} // namespace Journal
