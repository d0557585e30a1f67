// The serial port on a POSIX terminal device: raw 8N1, exclusive use, reads
// and writes timed with poll() against deadlines on the port's clock.
//
// Exclusive use has three layers: TIOCEXCL makes the kernel refuse further
// opens by other (unprivileged) programs, flock() refuses every cooperating
// opener including root, whom TIOCEXCL lets through, and the held-port
// registry with /proc/locks lets this process tell a held port without
// opening it.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "PollUntil.h"
#include "SerialPortInternal.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs::detail {

namespace {

std::string ErrnoText(int err) { return StrFormat("[Errno %d] %s", err, std::strerror(err)); }

// Closes a descriptor unless released; keeps Open() free of leaks on throw.
class FdGuard {
public:
    explicit FdGuard(int f) : fd(f) {}
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }

private:
    int fd;
};

} // namespace

SerialPortError PortBusy(const std::string& name) {
    return SerialPortError(StrFormat("could not open port %s: port is busy", name.c_str()), EBUSY);
}

SerialPortError NotATerminal(const std::string& name) {
    return SerialPortError(StrFormat("could not open port %s: not a terminal device", name.c_str()), ENOTTY);
}

SerialPortError OpenRefused(const std::string& name, int err) {
    return SerialPortError(StrFormat("could not open port %s: %s", name.c_str(), ErrnoText(err).c_str()), err);
}

PosixSerialPort::PosixSerialPort(std::string name, int baud, Seconds timeout, Clock& clock_)
    : clock(clock_), portName(std::move(name)), baudRate(baud), readTimeout(timeout) {
    if (baud <= 0) throw std::invalid_argument(StrFormat("invalid baud rate: %d", baud));
    if (!(timeout.count() >= 0)) throw std::invalid_argument("read timeout must not be negative");
}

PosixSerialPort::~PosixSerialPort() { Close(); }

void PosixSerialPort::SetPortName(const std::string& name) {
    if (IsOpen()) throw SerialPortError(StrFormat("cannot rename open port %s", portName.c_str()));
    portName = name;
}

void PosixSerialPort::SetBaudRate(int baud) {
    if (baud <= 0) throw std::invalid_argument(StrFormat("invalid baud rate: %d", baud));
    if (IsOpen()) {
        if (int err = ApplyRawTermios(fd, baud))
            throw SerialPortError(StrFormat("could not set baud rate %d on %s: %s", baud,
                                            portName.c_str(), ErrnoText(err).c_str()),
                                  err);
    }
    baudRate = baud;
}

void PosixSerialPort::SetTimeout(Seconds timeout) {
    if (!(timeout.count() >= 0)) throw std::invalid_argument("read timeout must not be negative");
    readTimeout = timeout;
}

void PosixSerialPort::SetDTR(bool asserted) {
    if (IsOpen()) SetModemLine(TIOCM_DTR, asserted);
    dtrState = asserted;
}

void PosixSerialPort::SetRTS(bool asserted) {
    if (IsOpen()) SetModemLine(TIOCM_RTS, asserted);
    rtsState = asserted;
}

void PosixSerialPort::SetModemLine(int line, bool asserted) {
    if (ioctl(fd, asserted ? TIOCMBIS : TIOCMBIC, &line) != 0) {
        int err = errno;
        Fail(line == TIOCM_DTR ? "could not set DTR" : "could not set RTS", err);
    }
}

// The kept DTR/RTS states go out at open. A port without modem lines (a
// pseudo-terminal answers ENOTTY, some drivers EINVAL) still opens; the
// missing lines are reported once per port object. Returns that report.
std::optional<std::string> PosixSerialPort::ApplyModemLinesAtOpen(int openFd) {
    const std::pair<int, bool> lines[] = {{TIOCM_DTR, dtrState}, {TIOCM_RTS, rtsState}};
    for (auto [line, asserted] : lines) {
        if (ioctl(openFd, asserted ? TIOCMBIS : TIOCMBIC, &line) == 0) continue;
        int err = errno;
        if (err != ENOTTY && err != EINVAL)
            throw SerialPortError(StrFormat("could not set modem lines of %s: %s",
                                            portName.c_str(), ErrnoText(err).c_str()),
                                  err);
        if (std::exchange(modemLinesWarned, true)) return std::nullopt;
        return StrFormat("port %s has no modem lines, DTR/RTS not applied: %s", portName.c_str(),
                         ErrnoText(err).c_str());
    }
    return std::nullopt;
}

void PosixSerialPort::Open() {
    if (IsOpen()) throw SerialPortError(StrFormat("port %s is already open", portName.c_str()));
    if (portName.empty()) throw SerialPortError("Port must be configured before it can be used.");

    std::optional<std::string> warning;
    {
        auto held = HeldPorts::Instance().Lock();
        warning = OpenLocked();
    }
    if (warning) Warn(*warning); // the handler logs; not under the registry lock
}

// Open() under the registry lock. A port already held, here or by another
// process of this tool, is refused before it is opened: opening it would
// raise its modem lines under the holder's feet.
std::optional<std::string> PosixSerialPort::OpenLocked() {
    struct stat named {};
    if (::stat(portName.c_str(), &named) == 0 && S_ISCHR(named.st_mode) && HeldAnywhere(named))
        throw PortBusy(portName);
    int f = ::open(portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) throw OpenRefused(portName, errno);
    FdGuard guard(f);

    struct stat st {};
    if (fstat(f, &st) != 0 || !isatty(f)) throw NotATerminal(portName);
    if (flock(f, LOCK_EX | LOCK_NB) != 0) throw PortBusy(portName);
    if (ioctl(f, TIOCEXCL) != 0) {
        int err = errno;
        throw SerialPortError(StrFormat("could not open port %s exclusively: %s",
                                        portName.c_str(), ErrnoText(err).c_str()),
                              err);
    }
    if (int err = ApplyRawTermios(f, baudRate))
        throw SerialPortError(StrFormat("could not configure port %s at %d baud: %s",
                                        portName.c_str(), baudRate, ErrnoText(err).c_str()),
                              err);
    auto warning = ApplyModemLinesAtOpen(f);

    HeldPorts::Instance().Add(st.st_rdev);
    heldDevice = st.st_rdev;
    fd = guard.Release();
    return warning;
}

void PosixSerialPort::CheckTakeable() {
    if (IsOpen()) return;
    if (portName.empty()) throw SerialPortError("Port must be configured before it can be used.");
    CheckPortTakeable(portName);
}

void PosixSerialPort::Close() {
    if (fd < 0) return;
    // Exclusive use and the lock end now, even while a child being spawned
    // by another line still holds a copy of the descriptor until its exec.
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    // Outside the registry's lock: a terminal's close waits until its unsent
    // bytes are on the wire, and other lines' opens must not wait with it.
    // Until the port is out of the registry a probe of it says busy, as the
    // port still is.
    ::close(fd); // also drops the flock
    {
        auto held = HeldPorts::Instance().Lock();
        HeldPorts::Instance().Remove(heldDevice);
    }
    fd = -1;
}

void PosixSerialPort::RequireOpen() const {
    if (fd < 0) throw SerialPortError(StrFormat("port %s is not open", portName.c_str()));
}

void PosixSerialPort::Fail(const char* what, int err) const {
    throw SerialPortError(
        StrFormat("%s on %s: %s", what, portName.c_str(), ErrnoText(err).c_str()), err);
}

// Waits until the port is ready for events or the deadline passes; false when
// the time ran out. A hang-up raises.
bool PosixSerialPort::AwaitReady(short events, Seconds deadline) {
    const int revents = PollUntil(fd, events, deadline, clock);
    if (revents < 0) Fail("poll failed", errno);
    if (revents == 0) return false;
    if (!(revents & events))
        throw SerialPortError(StrFormat("device %s disconnected", portName.c_str()), EIO);
    return true;
}

std::vector<std::uint8_t> PosixSerialPort::Read(std::size_t n) {
    RequireOpen();
    std::vector<std::uint8_t> out(n);
    std::size_t got = 0;
    const Seconds deadline = clock.Now() + readTimeout;
    bool readyButEmpty = false;
    while (got < n) {
        ssize_t r = ::read(fd, out.data() + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            readyButEmpty = false;
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) Fail("read failed", errno);
        // Nothing there now: a port that just said it was readable and then
        // gave nothing has gone away.
        if (readyButEmpty)
            throw SerialPortError(StrFormat("device %s reports readiness to read but returned "
                                            "no data (device disconnected?)",
                                            portName.c_str()),
                                  EIO);
        if (!AwaitReady(POLLIN, deadline)) break;
        readyButEmpty = true;
    }
    out.resize(got);
    return out;
}

std::size_t PosixSerialPort::Write(std::span<const std::uint8_t> data) {
    RequireOpen();
    // Bytes still queued from earlier writes go out first. Their count only
    // widens the limit; a driver that cannot tell it does not fail the write.
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
    const Seconds limit = WriteTimeoutFor(data.size() + static_cast<std::size_t>(queued));
    const Seconds deadline = clock.Now() + limit;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t r = ::write(fd, data.data() + done, data.size() - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) Fail("write failed", errno);
        // The driver's buffer is full: wait for room.
        if (!AwaitReady(POLLOUT, deadline))
            throw SerialPortError(StrFormat("write timeout on %s: %zu of %zu bytes sent in %.3f s",
                                            portName.c_str(), done, data.size(), limit.count()),
                                  ETIMEDOUT);
    }
    return done;
}

std::size_t PosixSerialPort::InWaiting() {
    RequireOpen();
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) Fail("could not count input bytes", errno);
    return static_cast<std::size_t>(count);
}

std::size_t PosixSerialPort::OutWaiting() {
    RequireOpen();
    int count = 0;
    if (ioctl(fd, TIOCOUTQ, &count) != 0) Fail("could not count output bytes", errno);
    return static_cast<std::size_t>(count);
}

void PosixSerialPort::FlushInput() {
    RequireOpen();
    if (tcflush(fd, TCIFLUSH) != 0) Fail("could not discard input", errno);
}

void PosixSerialPort::FlushOutput() {
    RequireOpen();
    if (tcflush(fd, TCOFLUSH) != 0) Fail("could not discard output", errno);
}

// tcdrain() has no time limit: an adapter that never sends its queue would
// hold the line for ever. The queue is watched instead, within the time a
// write of the queued bytes may take.
void PosixSerialPort::Drain() {
    RequireOpen();
    DrainWithin(portName, [this] { return UnsentBytes(); }, baudRate, WriteTimeoutFor(OutWaiting()), clock);
}

// Bytes in the driver's queue; once it is empty, 1 while a UART that tells
// its transmitter state is still shifting out the last ones.
std::size_t PosixSerialPort::UnsentBytes() {
    if (const std::size_t queued = OutWaiting()) return queued;
    unsigned int lsr = 0;
    if (ioctl(fd, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT)) return 1;
    return 0;
}

} // namespace SharedDefs::detail
