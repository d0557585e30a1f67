// Port object factory and the warning channel of the port objects.
#include "SharedDefs/SerialPort.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "SerialPortInternal.h"

namespace SharedDefs {

namespace {
std::mutex gWarnMu;
SerialWarningHandler& WarnHandler() {
    static SerialWarningHandler handler;
    return handler;
}
} // namespace

void SetSerialWarningHandler(SerialWarningHandler handler) {
    std::lock_guard<std::mutex> lk(gWarnMu);
    WarnHandler() = std::move(handler);
}

void detail::Warn(const std::string& text) {
    SerialWarningHandler handler;
    {
        std::lock_guard<std::mutex> lk(gWarnMu);
        handler = WarnHandler();
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

std::unique_ptr<SerialPort> MakeSerialPort(const std::string& name, int baud, Seconds timeout) {
    return std::make_unique<detail::PosixSerialPort>(name, baud, timeout);
}

} // namespace SharedDefs
