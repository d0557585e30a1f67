#pragma once
// The serial port object that every line-level layer talks through (boot
// detection, boot download, loader commands, line control), and the check
// that tells whether a port could be taken now.
//
// A port object is made closed, with its settings (name, baud rate, read
// timeout, DTR and RTS states); settings given while closed take effect when
// it opens. The line format is always 8 data bits, no parity, 1 stop bit, no
// flow control. Ports open exclusively: a port held by one object, here or in
// another process of this tool, cannot be opened by a second one.
//
// Failures of the port itself (open refused, device gone, I/O error) raise
// SerialPortError; a read that times out is not a failure, it returns what
// arrived. Timeouts are seconds, as std::chrono::duration<double>.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace SharedDefs {

using Seconds = std::chrono::duration<double>;

// A failure reported by the port, carrying the system's text.
class SerialPortError : public std::runtime_error {
public:
    explicit SerialPortError(const std::string& message, int sysErrno = 0)
        : std::runtime_error(message), errnoValue(sysErrno) {}
    // errno of the failing call, 0 when none applies.
    int SysErrno() const { return errnoValue; }

private:
    int errnoValue;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Name of the device (e.g. "/dev/ttyUSB0"). Renaming an open port raises.
    virtual void SetPortName(const std::string& name) = 0;
    virtual std::string GetPortName() const = 0;

    // Baud rate, any positive rate (non-standard ones included); applied at
    // once when the port is open.
    virtual void SetBaudRate(int baud) = 0;
    virtual int GetBaudRate() const = 0;

    // Read timeout: how long Read waits in total for the bytes it asks for.
    // Zero makes Read return what is already there.
    virtual void SetTimeout(Seconds timeout) = 0;
    virtual Seconds GetTimeout() const = 0;

    // Modem lines (true = asserted). While closed the state is only kept and
    // applied when the port opens; on an open port a failure raises.
    virtual void SetDTR(bool asserted) = 0;
    virtual void SetRTS(bool asserted) = 0;
    virtual bool GetDTR() const = 0;
    virtual bool GetRTS() const = 0;

    // Opens the named port exclusively in raw 8N1 mode and applies the kept
    // baud rate and DTR/RTS states. Raises SerialPortError when refused,
    // also when the port is held by another object.
    virtual void Open() = 0;
    // Closes the port; closing a closed port does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Reads up to n bytes, waiting at most the read timeout for all of them;
    // returns what arrived in that time (possibly nothing).
    virtual std::vector<std::uint8_t> Read(std::size_t n) = 0;
    // Writes all bytes and returns their count.
    virtual std::size_t Write(std::span<const std::uint8_t> data) = 0;

    // Bytes received and not yet read; bytes written and not yet sent.
    virtual std::size_t InWaiting() = 0;
    virtual std::size_t OutWaiting() = 0;
    // Discard received, unread input; discard written, unsent output.
    virtual void FlushInput() = 0;
    virtual void FlushOutput() = 0;
    // Wait until every written byte has been sent.
    virtual void Drain() = 0;

    // Framing the boot download layer uses on this port: 0 boot ROM, 1 agent.
    int step = 0;
    // Set by the line control on Linux for "ttyACM" ports: 1 when the port is
    // the chip's ROM USB serial port, 0 when looked up and not; absent until
    // looked up.
    std::optional<int> rom_vcom_flag;
};

// A closed port object on this platform's serial driver.
std::unique_ptr<SerialPort> MakeSerialPort(const std::string& name = "", int baud = 115200,
                                           Seconds timeout = Seconds(0));

// True when the port could be taken now. A port held by a port object of this
// process, or locked by another process of this tool, is reported busy
// without being opened; otherwise the port is opened without changing its
// settings or modem lines, tested for exclusive use and closed again.
bool ProbePortFree(const std::string& name);

// Where port objects send their warnings (e.g. a port without modem lines).
// The default writes them to standard error; a component installs its logger.
using SerialWarningHandler = std::function<void(const std::string&)>;
void SetSerialWarningHandler(SerialWarningHandler handler);

} // namespace SharedDefs
