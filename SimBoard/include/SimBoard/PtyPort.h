#pragma once
// The board's end of the line: a pseudo-terminal whose slave side the host
// opens as its serial port through a stable symlink. The board holds the
// slave open itself, so the host closing its port never hangs the line up,
// and keeps it in raw mode.
//
// With pacing on, bytes move at the line's baud rate (10 bits a byte) both
// ways: the board takes in what arrived only after its time on the wire and
// sends in 10 ms slices. The rate is the one the host last set on its port,
// or a fixed one.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/UniqueFd.h"
#include "SimBoard/Link.h"

namespace SimBoard {

class PtyPort : public Link {
public:
    // Opens the pseudo-terminal. Refuses (std::runtime_error) a link name
    // holding "ttyACM", which the tool treats as the chip's own USB port.
    explicit PtyPort(std::string linkPath);
    ~PtyPort() override;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    int Fd() const { return master_.get(); }
    const std::string& SlaveName() const { return slave_; }
    const std::string& LinkPath() const { return link_; }
    // Publishes the link as a symlink to the slave: from then on the host
    // may open it. Refuses (std::runtime_error) a path that exists as
    // anything but a symlink.
    void Publish();

    // Pacing at `baud`, or at the host's rate when none is given.
    void SetPacing(bool on, std::optional<int> baud = std::nullopt);
    // The baud rate the host set on its port.
    int HostBaud() const;

    // What has arrived, after its time on the wire when paced.
    SharedDefs::Bytes ReadAvailable();
    void Send(std::span<const std::uint8_t> bytes) override;
    void Pause(std::chrono::milliseconds ms) override;

    // Puts the slave back in raw mode if someone took it out.
    void KeepRaw();
    // Closes both sides and removes the symlink: the port is gone.
    void Close();

private:
    std::chrono::nanoseconds WireTime(std::size_t bytes) const;
    void Unpublish();

    std::string link_;
    std::string slave_;
    SharedDefs::UniqueFd master_;
    SharedDefs::UniqueFd slaveFd_;
    bool pace_ = false;
    std::optional<int> paceBaud_;
};

// The current output rate of the terminal on fd (termios2, so any rate).
int TerminalBaud(int fd);

} // namespace SimBoard
