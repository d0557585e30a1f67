#pragma once
// The 4-byte download control words that can fill the control-word slot of the
// body descriptor: one for the boot ROM, one for the agent. Each ends with an
// additive checksum over its field values (not over its bytes). Fields hold any
// integer; to_bytes() throws std::out_of_range when a byte would fall outside
// 0..255, which includes a high-nibble field above 15.
#include "Image/ByteHelpers.h"

#include <cstdint>

namespace Image {

class BRDldUpgCtrl {
public:
    std::int64_t CtrlMagic = 5;  // byte 0, bits 0-3
    std::int64_t TailBaud = 15;  // byte 0, bits 4-7
    std::int64_t ConnWait100MsCnt = 5;      // byte 1
    std::int64_t HostCtrlWait100MsCnt = 10; // byte 2
    std::int64_t ChkSum = 0x23;  // byte 3: low 8 bits of the sum of the four fields

    // Stores both waits (units of 100 ms) and recomputes ChkSum.
    void SetWait100msCnt(std::int64_t ConnWait100msCnt, std::int64_t HostCtrlWait100MsCnt);
    // Writes ChkSum as stored; a new word gives F5 05 0A 23.
    Bytes to_bytes() const;
    void clear();
};

class AgDldUpgCtrl {
public:
    // CPFlashSizeMB value meaning the CP flash has no space (not written itself).
    static constexpr std::int64_t CPFlashNoSpaceVal = 15;

    std::int64_t CtrlMagic = 6;     // byte 0, bits 0-3
    std::int64_t CPFlashSizeMB = 1; // byte 0, bits 4-7
    std::int64_t APFlashSizeMB = 4; // byte 1
    std::int64_t RsvByte = 0;       // byte 2
    // byte 3; kept current by the setters. to_bytes() computes its own copy
    // and writes nothing, so a shared header can be serialised from any thread.
    std::int64_t ChkSum = 0x0B;

    // Size in bytes, a whole number of MiB from 1 to 255 MiB; otherwise
    // ParameterError and APFlashSizeMB is left as it was, except that a size
    // of 0 sets it to 0 before the refusal.
    int SetAPFlhSize(std::int64_t APFlashSizeBytes);
    // Size in bytes, a whole number of MiB up to 15 MiB; 0 means no space
    // (CPFlashNoSpaceVal). Otherwise ParameterError with the word unchanged.
    int SetCPFlhSize(std::int64_t CPFlashSizeBytes);
    // Recomputes ChkSum, then writes the word; a new word gives 16 04 00 0B.
    Bytes to_bytes() const;
    void clear();
};

} // namespace Image
