#pragma once
// A pseudo-terminal pair for serial port tests: the slave is the "port" a
// SerialPort opens, the test (or a simulated board) plays the far end on the
// master. A far end that never calls Receive is a peer that never reads.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport {

class PtyPair {
public:
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            throw std::runtime_error("cannot make a pseudo-terminal");
        char name[128];
        if (ptsname_r(master, name, sizeof name) != 0)
            throw std::runtime_error("cannot name the pseudo-terminal");
        slave = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slave; }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("short write on the pseudo-terminal master");
    }

    // What the far end receives within the wait, up to n bytes.
    std::vector<std::uint8_t> Receive(std::size_t n, std::chrono::milliseconds wait =
                                                         std::chrono::milliseconds(1000)) const {
        std::vector<std::uint8_t> out;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (out.size() < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buf[256];
            ssize_t r = ::read(master, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }

private:
    int master = -1;
    std::string slave;
};

} // namespace TestSupport
