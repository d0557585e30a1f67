/*
 * Provides the board's serial port as a pseudo-terminal whose slave name is published through a
 * symlink. The port keeps both ends open and holds the slave in raw mode. It reads and writes the
 * master without blocking, and can pace traffic to a baud rate by sleeping for the time the bytes
 * would take on the wire. Publish should come after setup; Close or the destructor removes the
 * link only while it still points at this slave.
 */
#include "SimBoard/PtyPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace SimBoard {

namespace {
// Adds the text of the current errno, so it must be called right after the failing call.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) Fail("cannot read the terminal settings");
    cfmakeraw(&tio);
    // CLOCAL ignores modem control lines and CREAD enables receiving. VMIN 1 with VTIME 0 makes a
    // blocking read on the slave wait for at least one byte.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) Fail("cannot set the terminal to raw mode");
}

// A sleep that a signal does not cut short.
void SleepFor(std::chrono::nanoseconds d) {
    if (d.count() <= 0) return;
    timespec until{};
    // Computes an absolute monotonic deadline, so retrying after EINTR does not lengthen the
    // sleep.
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(d.count() / 1000000000);
    until.tv_nsec += static_cast<long>(d.count() % 1000000000);
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// How long the board waits for a host that does not read before it lets the
// rest of an answer go.
constexpr int kStuckMs = 2000;
} // namespace

PtyPort::PtyPort(std::string linkPath) : link_(std::move(linkPath)) {
    // Link names containing "ttyACM" are refused outright.
    if (link_.find("ttyACM") != std::string::npos)
        throw std::runtime_error("the link name must not contain \"ttyACM\": " + link_);
    // The master is non-blocking, so ReadAvailable and Send never wait in read or write.
    master_ = SharedDefs::UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!master_.valid() || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0)
        Fail("cannot make a pseudo-terminal");
    char name[128];
    if (ptsname_r(master_.get(), name, sizeof name) != 0) Fail("cannot name the pseudo-terminal");
    slave_ = name;
    // The slave is opened and made raw here, so its settings are fixed before any host opens it.
    slaveFd_ = SharedDefs::UniqueFd::Open(slave_, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!slaveFd_.valid()) Fail("cannot open " + slave_);
    MakeRaw(slaveFd_.get());
}

void PtyPort::Publish() {
    // Published by rename, so the name never points nowhere while it appears.
    struct stat st{};
    // Replaces an existing symlink but refuses to overwrite a regular file or folder at that path.
    if (lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        throw std::runtime_error("will not replace " + link_ + ": it is not a symlink");
    // The temporary name includes the pid, so two boards publishing at once do not share it.
    const std::string tmp = link_ + ".tmp" + std::to_string(getpid());
    ::unlink(tmp.c_str());
    if (symlink(slave_.c_str(), tmp.c_str()) != 0) Fail("cannot make the symlink " + tmp);
    if (rename(tmp.c_str(), link_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        Fail("cannot publish " + link_);
    }
}

PtyPort::~PtyPort() { Close(); }

void PtyPort::Unpublish() {
    char target[256];
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    // Removes the link only while it still names this slave, so a link that another board has
    // republished stays. readlink leaves no terminator, so the length n bounds the compare.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slave_) ::unlink(link_.c_str());
}

void PtyPort::Close() {
    // A second call does nothing, because the master is already closed.
    if (!master_.valid()) return;
    Unpublish();
    master_.Close();
    slaveFd_.Close();
}

void PtyPort::SetPacing(bool on, std::optional<int> baud) {
    pace_ = on;
    paceBaud_ = baud;
}

int PtyPort::HostBaud() const { return TerminalBaud(slaveFd_.get()); }

std::chrono::nanoseconds PtyPort::WireTime(std::size_t bytes) const {
    if (!pace_) return std::chrono::nanoseconds(0);
    // An explicit pacing rate wins over the host's setting; a rate of 0 means no delay.
    const int baud = paceBaud_.value_or(HostBaud());
    if (baud <= 0) return std::chrono::nanoseconds(0);
    // Counts 10 bits per byte; for example, 100 bytes at 115200 baud take 8680555 ns, about 8.7
    // ms.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10 * 1000000000LL / baud);
}

void PtyPort::KeepRaw() {
    termios tio{};
    if (tcgetattr(slaveFd_.get(), &tio) != 0) return;
    if ((tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) || (tio.c_oflag & OPOST) || (tio.c_iflag & (ICRNL | IXON)))
        MakeRaw(slaveFd_.get());
}

SharedDefs::Bytes PtyPort::ReadAvailable() {
    SharedDefs::Bytes out;
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_.get(), buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Reads until the master has nothing more, so one call drains everything the host has sent
        // so far.
        break; // EAGAIN: all taken; EIO: no host on the line
    }
    // Sleeps after reading, so that input arrives no faster than the paced line would carry it.
    SleepFor(WireTime(out.size()));
    return out;
}

void PtyPort::Send(std::span<const std::uint8_t> bytes) {
    const int baud = pace_ ? paceBaud_.value_or(HostBaud()) : 0;
    // Slices of 10 ms on the wire.
    const std::size_t slice = baud > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(baud) / 10 / 100) : bytes.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min(slice, bytes.size() - done);
        std::size_t sent = 0;
        while (sent < n) {
            const ssize_t w = ::write(master_.get(), bytes.data() + done + sent, n - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            pollfd p{master_.get(), POLLOUT, 0};
            // A full buffer waits up to kStuckMs for room. A timeout, a zero-byte write or any
            // other error abandons the answer.
            if (w < 0 && errno == EAGAIN && ::poll(&p, 1, kStuckMs) > 0) continue;
            std::fprintf(stderr, "simboard: host does not read, %zu bytes of an answer lost\n", bytes.size() - done - sent);
            return;
        }
        done += n;
        SleepFor(WireTime(n));
    }
}

void PtyPort::Pause(std::chrono::milliseconds ms) { SleepFor(ms); }

} // namespace SimBoard
