#pragma once
// Internals of the POSIX serial port shared by its source files and tests.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "SharedDefs/SerialPort.h"

namespace SharedDefs::detail {

// Hands a warning to the installed handler.
void Warn(const std::string& text);

// Puts the terminal into raw 8N1 mode without flow control at any baud rate
// (termios2 with BOTHER). Returns 0 or an errno value.
int ApplyRawTermios(int fd, int baud);
// The output baud rate the driver holds for fd, or -1 when it cannot be read.
int ReadTermiosBaud(int fd);

// Waits until queued() reports no byte left to send, checking again after
// the time the bytes still queued take on the wire at baud (10 bits a byte),
// at least 1 ms and at most 50 ms, sleeping on clock. Bytes still queued
// when limit has passed raise SerialPortError (ETIMEDOUT) naming portName.
void DrainWithin(const std::string& portName, const std::function<std::size_t()>& queued, int baud,
                 Seconds limit, Clock& clock);

// The devices (by device number) that port objects of this process hold
// open. Opens and probes run under its lock, so a probe never overlaps an
// open of the same process and never makes it fail.
class HeldPorts {
public:
    static HeldPorts& Instance();
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mu); }
    // The callers hold Lock().
    bool Contains(dev_t device) const { return devices.count(device) != 0; }
    void Add(dev_t device) { devices.insert(device); }
    void Remove(dev_t device) { devices.erase(device); }

private:
    std::mutex mu;
    std::set<dev_t> devices;
};

// True when the device node st describes is held by a port object of this
// process or carries a lock of another process (/proc/locks). Call under
// HeldPorts::Lock().
bool LockedByAnyProcess(const struct stat& st);
bool HeldAnywhere(const struct stat& st);

// The refusals an open of the port called name raises. A port held by
// another (our lock, or another program's exclusive open: EBUSY) is told in
// PortBusy's one wording.
SerialPortError PortBusy(const std::string& name);
SerialPortError NotATerminal(const std::string& name);
SerialPortError OpenRefused(const std::string& name, int err);

// Raises the refusal an open of the port called name would meet now,
// without opening a held port.
void CheckPortTakeable(const std::string& name);

// Opens the port called name for exclusive use (flock and TIOCEXCL) in raw
// 8N1 mode at baud, refusing it unopened when it is held here or by another
// process; the caller holds HeldPorts::Lock(), sets the modem lines and adds
// the device (st->st_rdev) to the registry. Returns the descriptor.
int OpenExclusive(const std::string& name, int baud, struct stat& st);
// Ends the exclusive use of fd at once, even while a child being spawned by
// another line still holds a copy of it until its exec, and closes it. The
// caller takes the device out of the registry.
void EndExclusive(int fd);

// The hold of a port on this platform: a descriptor opened for exclusive use
// and kept until the hold goes. Port objects open duplicates of it.
class PosixPortHold final : public PortHold {
public:
    // Takes over fd, whose device is in the registry.
    PosixPortHold(std::string name, int fd);
    ~PosixPortHold() override;

    // The held descriptor, under HeldPorts::Lock(). When the name has come to
    // name another device node (a USB port that came back after its board's
    // reset) or none, the port is taken afresh at baud: the old node's
    // descriptor is dead. Raises the refusal of that open.
    int Descriptor(int baud);

private:
    void Adopt(int f);

    int fd = -1;
    dev_t device = 0; // of the terminal (st_rdev)
    dev_t nodeFs = 0; // of the node the name reached (st_dev, st_ino)
    ino_t nodeIno = 0;
};

// The POSIX implementation of SerialPort on a terminal device.
class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort(std::string name, int baud, Seconds timeout, Clock& clock);
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    void SetPortName(const std::string& name) override;
    std::string GetPortName() const override { return portName; }
    void SetBaudRate(int baud) override;
    int GetBaudRate() const override { return baudRate; }
    void SetTimeout(Seconds timeout) override;
    Seconds GetTimeout() const override { return readTimeout; }
    void SetDTR(bool asserted) override;
    void SetRTS(bool asserted) override;
    bool GetDTR() const override { return dtrState; }
    bool GetRTS() const override { return rtsState; }

    void Open() override;
    std::shared_ptr<PortHold> Hold() override;
    void Close() override;
    bool IsOpen() const override { return fd >= 0; }

    std::vector<std::uint8_t> Read(std::size_t n) override;
    std::size_t Write(std::span<const std::uint8_t> data) override;
    std::size_t InWaiting() override;
    std::size_t OutWaiting() override;
    void FlushInput() override;
    void FlushOutput() override;
    void Drain() override;

    // The open descriptor, -1 when closed; for tests of the driver settings.
    int Fd() const { return fd; }

private:
    void RequireOpen() const;
    void SetModemLine(int line, bool asserted);
    std::optional<std::string> OpenLocked();
    std::optional<std::string> OpenThrough(const std::shared_ptr<PosixPortHold>& hold);
    // The hold this object uses for its port, if any.
    std::shared_ptr<PosixPortHold> HoldForPort() const;
    std::optional<std::string> ApplyModemLinesAtOpen(int openFd);
    [[noreturn]] void Fail(const char* what, int err) const;
    bool AwaitReady(short events, Seconds deadline);
    std::size_t UnsentBytes();

    Clock& clock;
    std::string portName;
    int baudRate;
    Seconds readTimeout;
    bool dtrState = true;
    bool rtsState = true;
    int fd = -1;
    dev_t heldDevice = 0;
    // Set while open through a hold: fd is a duplicate of the held one.
    std::shared_ptr<PosixPortHold> openHold;
    bool modemLinesWarned = false;
};

} // namespace SharedDefs::detail
