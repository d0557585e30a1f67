#pragma once
// The console interrupt reaching a running download step. Whatever delivers
// it (a port wrapper that sees the interrupt in its reads, for instance)
// throws this; the download drivers answer it with their break path instead
// of treating it as a fault.
#include <stdexcept>

namespace Download {

class UserBreak : public std::runtime_error {
public:
    UserBreak() : std::runtime_error("user break") {}
};

} // namespace Download
