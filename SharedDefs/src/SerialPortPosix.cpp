// The serial port on a POSIX terminal device: raw 8N1, exclusive use, reads
// and writes timed with poll() against deadlines on the port's clock.
//
// Exclusive use has three layers: TIOCEXCL makes the kernel refuse further
// opens by other (unprivileged) programs, flock() refuses every cooperating
// opener including root, whom TIOCEXCL lets through, and the held-port
// registry with /proc/locks lets this process tell a held port without
// opening it. An object that opens through a hold works on a duplicate of the
// held descriptor: the lock and TIOCEXCL belong to the hold, and the object's
// close leaves them in place.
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
    int Get() const { return fd; }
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
    // EBUSY: another program's TIOCEXCL; told as a lock of ours is.
    if (err == EBUSY) return PortBusy(name);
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

    // Declared before the lock: the last reference never goes under it.
    const std::shared_ptr<PosixPortHold> hold = HoldForPort();
    std::optional<std::string> warning;
    {
        auto held = HeldPorts::Instance().Lock();
        warning = hold ? OpenThrough(hold) : OpenLocked();
    }
    if (warning) Warn(*warning); // the handler logs; not under the registry lock
}

int OpenExclusive(const std::string& name, int baud, struct stat& st) {
    // A port already held, here or by another process of this tool, is
    // refused before it is opened: opening it would raise its modem lines
    // under the holder's feet.
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0 && S_ISCHR(named.st_mode) && HeldAnywhere(named))
        throw PortBusy(name);
    int f = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) throw OpenRefused(name, errno);
    FdGuard guard(f);

    if (fstat(f, &st) != 0 || !isatty(f)) throw NotATerminal(name);
    if (flock(f, LOCK_EX | LOCK_NB) != 0) throw PortBusy(name);
    if (ioctl(f, TIOCEXCL) != 0) {
        int err = errno;
        throw SerialPortError(StrFormat("could not open port %s exclusively: %s", name.c_str(),
                                        ErrnoText(err).c_str()),
                              err);
    }
    if (int err = ApplyRawTermios(f, baud))
        throw SerialPortError(StrFormat("could not configure port %s at %d baud: %s", name.c_str(), baud,
                                        ErrnoText(err).c_str()),
                              err);
    return guard.Release();
}

void EndExclusive(int f) {
    ioctl(f, TIOCNXCL);
    flock(f, LOCK_UN);
    ::close(f); // also drops the flock
}

// Open() on the object's own, under the registry lock.
std::optional<std::string> PosixSerialPort::OpenLocked() {
    struct stat st {};
    FdGuard guard(OpenExclusive(portName, baudRate, st));
    auto warning = ApplyModemLinesAtOpen(guard.Get());
    HeldPorts::Instance().Add(st.st_rdev);
    heldDevice = st.st_rdev;
    fd = guard.Release();
    return warning;
}

// Open() through the run's hold, under the registry lock: a duplicate of the
// held descriptor, set up as a fresh open would be.
std::optional<std::string> PosixSerialPort::OpenThrough(const std::shared_ptr<PosixPortHold>& hold) {
    const int f = fcntl(hold->Descriptor(baudRate), F_DUPFD_CLOEXEC, 0);
    if (f < 0) throw OpenRefused(portName, errno);
    FdGuard guard(f);
    if (int err = ApplyRawTermios(f, baudRate))
        throw SerialPortError(StrFormat("could not configure port %s at %d baud: %s", portName.c_str(),
                                        baudRate, ErrnoText(err).c_str()),
                              err);
    auto warning = ApplyModemLinesAtOpen(f);
    // A fresh open finds no input from before; neither does this one.
    if (tcflush(f, TCIFLUSH) != 0) {
        int err = errno;
        throw SerialPortError(StrFormat("could not discard input on %s: %s", portName.c_str(),
                                        ErrnoText(err).c_str()),
                              err);
    }
    fd = guard.Release();
    openHold = hold;
    return warning;
}

std::shared_ptr<PosixPortHold> PosixSerialPort::HoldForPort() const {
    auto hold = std::dynamic_pointer_cast<PosixPortHold>(UsedHold());
    if (!hold || hold->PortName() != portName) return nullptr;
    return hold;
}

std::shared_ptr<PortHold> PosixSerialPort::Hold() {
    if (auto used = HoldForPort()) return used;
    if (portName.empty()) throw SerialPortError("Port must be configured before it can be used.");
    std::shared_ptr<PosixPortHold> hold;
    std::optional<std::string> warning;
    {
        auto lock = HeldPorts::Instance().Lock();
        if (IsOpen()) {
            // Open on its own: the hold takes its exclusive use over (one
            // open file, one lock) and the object goes on through the hold.
            FdGuard copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
            if (copy.Get() < 0) Fail("could not hold the port", errno);
            hold = std::make_shared<PosixPortHold>(portName, copy.Get());
            copy.Release();
            openHold = hold;
        } else {
            struct stat st {};
            FdGuard guard(OpenExclusive(portName, baudRate, st));
            warning = ApplyModemLinesAtOpen(guard.Get());
            hold = std::make_shared<PosixPortHold>(portName, guard.Get());
            guard.Release();
            HeldPorts::Instance().Add(st.st_rdev);
        }
    }
    UseHold(hold);
    if (warning) Warn(*warning);
    return hold;
}

void PosixSerialPort::Close() {
    if (fd < 0) return;
    if (openHold) {
        // The hold keeps the port. Its queued bytes go out first, as a last
        // close would wait for them: a reopen at another rate must not
        // garble them.
        try {
            Drain();
        } catch (...) {
            // A port that cannot drain (gone, wedged) is closed all the same.
        }
        ::close(fd);
        fd = -1;
        openHold.reset();
        return;
    }
    // Outside the registry's lock: a terminal's close waits until its unsent
    // bytes are on the wire, and other lines' opens must not wait with it.
    // Until the port is out of the registry a probe of it says busy, as the
    // port still is.
    EndExclusive(fd);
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
// the time ran out. A hang-up raises, and a stop ends the wait (UserBreak):
// a silent board holds no one past it.
bool PosixSerialPort::AwaitReady(short events, Seconds deadline) {
    const int revents = PollUntil(fd, events, deadline, clock, AtStop::Ends);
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
