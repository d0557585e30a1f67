#pragma once
// Where the board's answers go: the pseudo-terminal in the program, a
// recorder in tests.
#include <chrono>
#include <cstdint>
#include <span>

namespace SimBoard {

class Link {
public:
    virtual ~Link() = default;
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;
    virtual void Pause(std::chrono::milliseconds ms) = 0;
};

} // namespace SimBoard
