#pragma once
// What the frame and reply records of one exchange ask of the line's loader
// command manager: its log name, its clock, and the line's secure download
// state, which the identity pair of every frame depends on. The manager
// implements it; records re-read it at every use and cache nothing.
#include <cstdint>
#include <string>

#include "SharedDefs/Clock.h"

namespace LoaderCalls {

class LpcOwner {
public:
    virtual ~LpcOwner() = default;

    virtual const std::string& GetModName() const = 0;
    // Pauses of the records (reset reply repair, paced sends) go through it.
    virtual SharedDefs::Clock& GetClock() = 0;

    // 1 when secure download is configured for the line.
    virtual int ChkSecDldCfgSup() = 0;
    // 1 after the line's last secure negotiation succeeded.
    virtual int ChkSecDldLastNegoSuc() = 0;
    // 1 when that negotiation's reply chose secure mode.
    virtual int ChkLastNegoRspSecMd() = 0;
    // Low and high byte of the line's secure command identity word.
    virtual std::uint8_t GetSecCIDV() = 0;
    virtual std::uint8_t GetSecNCIDV() = 0;
};

} // namespace LoaderCalls
