// Port object factory, the write timeout every kind of port keeps, and the
// warning channel of the port objects.
#include "SharedDefs/SerialPort.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "SerialPortInternal.h"

namespace SharedDefs {

namespace {
std::mutex gWarnMu;
// The handler lives in a function-local static and is read or replaced only under gWarnMu.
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
        // The handler is copied under the lock and called outside it, so a handler that logs
        // slowly or installs another handler does not block or deadlock on gWarnMu.
        handler = WarnHandler();
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void SerialPort::SetWriteTimeout(std::optional<Seconds> timeout) {
    // The negated test also refuses a NaN count; nullopt goes back to the timeout derived from the
    // byte count.
    if (timeout && !(timeout->count() >= 0))
        throw std::invalid_argument("write timeout must not be negative");
    writeTimeout = timeout;
}

Seconds SerialPort::WriteTimeoutFor(std::size_t bytes) const {
    if (writeTimeout) return *writeTimeout;
    // At 10 bits a byte, e.g. 960 bytes at 9600 baud give 1 s plus gWriteTimeMargin.
    return Seconds(static_cast<double>(bytes) * 10.0 / GetBaudRate()) + gWriteTimeMargin;
}

std::unique_ptr<SerialPort> MakeSerialPort(const std::string& name, int baud, Seconds timeout,
                                           Clock& clock) {
    return std::make_unique<detail::PosixSerialPort>(name, baud, timeout, clock);
}

} // namespace SharedDefs
