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
// A run takes its port with a hold (PortHold) before it touches the board and
// keeps it until it lets the port go; its port objects open through the hold,
// so closing and reopening one (a new rate, another step) leaves the port
// taken throughout.
//
// Failures of the port itself (open refused, device gone, I/O error, a write
// that cannot complete in its time) raise SerialPortError; a read that times
// out is not a failure, it returns what arrived. Timeouts are seconds, as
// std::chrono::duration<double>, measured on the port's Clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/Clock.h"

namespace SharedDefs {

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

// A run's hold on its port: while it lasts the port is busy to every other
// port object of this process and to every other process of this tool. Port
// objects that use it (SerialPort::UseHold) open through the held device
// instead of opening it again. Letting the last reference go lets the port go.
class PortHold {
public:
    explicit PortHold(std::string name) : portName(std::move(name)) {}
    virtual ~PortHold() = default;
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;
    const std::string& PortName() const { return portName; }

private:
    std::string portName;
};

// Added to a derived write timeout, for adapter latency and a busy host.
inline constexpr Seconds gWriteTimeMargin{2.0};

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

    // Write timeout: how long one Write may take in total before it gives up
    // with SerialPortError. Unset (the default), it follows the write: the
    // time its bytes, and those still queued before them, take on the wire at
    // the baud rate (10 bits a byte), plus gWriteTimeMargin. Set, it is that
    // fixed time for every write. Kept here for every kind of port; a
    // negative time is refused with std::invalid_argument.
    void SetWriteTimeout(std::optional<Seconds> timeout);
    std::optional<Seconds> GetWriteTimeout() const { return writeTimeout; }
    // The time a write of this many bytes (queued ones included) may take.
    Seconds WriteTimeoutFor(std::size_t bytes) const;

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
    // Takes the named port for a run and returns the hold, which this object
    // uses from then on; an object that uses a hold on its port already gives
    // that one. Raises the SerialPortError an Open() now would raise (the
    // port missing, not a terminal, or held here or by another process of
    // this tool); a held port is told without being opened, so its holder's
    // modem lines stay as they are. The hold opens the port as Open() would,
    // at the kept rate and DTR/RTS states; the object stays closed, or, when
    // it was open, goes on through the hold.
    virtual std::shared_ptr<PortHold> Hold() = 0;
    // Opens of this object go through hold while the hold lasts and is for
    // the object's port name; otherwise the object opens the port itself.
    // The object does not keep the hold alive unless it is open through it.
    void UseHold(const std::shared_ptr<PortHold>& hold) { usedHold = hold; }
    std::shared_ptr<PortHold> UsedHold() const { return usedHold.lock(); }
    // Closes the port; closing a closed port does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Reads up to n bytes, waiting at most the read timeout for all of them;
    // returns what arrived in that time (possibly nothing).
    virtual std::vector<std::uint8_t> Read(std::size_t n) = 0;
    // Writes all bytes and returns their count. Bytes the port cannot take
    // within the write timeout (a wedged adapter, a peer that never reads)
    // raise SerialPortError naming the port; some of them may have gone out.
    virtual std::size_t Write(std::span<const std::uint8_t> data) = 0;

    // Bytes received and not yet read; bytes written and not yet sent.
    virtual std::size_t InWaiting() = 0;
    virtual std::size_t OutWaiting() = 0;
    // Discard received, unread input; discard written, unsent output.
    virtual void FlushInput() = 0;
    virtual void FlushOutput() = 0;
    // Wait until every written byte has been sent. Bytes still unsent after
    // the write timeout of the queued bytes raise SerialPortError naming the
    // port, as a write does.
    virtual void Drain() = 0;

    // Framing the boot download layer uses on this port: 0 boot ROM, 1 agent.
    int step = 0;
    // Set by the line control on Linux for "ttyACM" ports: 1 when the port is
    // the chip's ROM USB serial port, 0 when looked up and not; absent until
    // looked up.
    std::optional<int> rom_vcom_flag;

private:
    std::optional<Seconds> writeTimeout;
    std::weak_ptr<PortHold> usedHold;
};

// A closed port object on this platform's serial driver. Its reads and writes
// wait in real time, on poll(); the clock, which must outlive the port, sets
// their deadlines and is told of a wait that ran out, so a test's manual
// clock stays in step with the timeouts.
std::unique_ptr<SerialPort> MakeSerialPort(const std::string& name = "", int baud = 115200,
                                           Seconds timeout = Seconds(0),
                                           Clock& clock = SystemClock());

// How a line gets its port objects, closed and with these settings. The tool
// uses MakeSerialPort; a test hands out a scripted fake or a port on a
// pseudo-terminal. The line passes its own clock, so its pauses and its
// port's waits run on one time.
using PortFactory = std::function<std::unique_ptr<SerialPort>(
    const std::string& name, int baud, Seconds timeout, Clock& clock)>;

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
