#include "Journal/ExceptionHook.h"

#include "Journal/LogFacility.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace Journal {

namespace {
std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}
} // namespace

std::string DescribeException(const std::exception& failure) {
    return Demangle(typeid(failure).name()) + ": " + failure.what();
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
