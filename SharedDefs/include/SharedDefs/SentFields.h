#pragma once
// The fields that carry a configured value to the board, with the values
// each can hold. The encoders write them and the configuration load refuses
// a value outside them, both from this one table, so that what the load
// accepts is what the board can be told: nothing is cut, wrapped or left to
// fail once the board is connected.
#include <cstdint>

namespace SharedDefs {

struct SentField {
    const char* field; // the field's name in the encoder
    std::int64_t lo, hi;

    constexpr bool Holds(std::int64_t v) const { return v >= lo && v <= hi; }
};

// The boot ROM download control word of a bootloader's header: one byte
// each, in units of 100 ms.
inline constexpr SentField kConnWait100MsCntField{"ConnWait100MsCnt", 0, 0xFF};
inline constexpr SentField kHostCtrlWait100MsCntField{"HostCtrlWait100MsCnt", 0, 0xFF};

// The run-time configuration record. Flash sizes in MB: the AP size is one
// byte, the CP size the seven bits beside the verify bit.
inline constexpr SentField kApFlhSzField{"ApFlhSz", 0, 0xFF};
inline constexpr SentField kCpFlhSzField{"CpFlhSz", 0, 0x7F};
inline constexpr int kCpFlhSzBits = 7;
inline constexpr SentField kPwrIO18Or33Field{"PwrIO18_or_33", 0, 0xFF};
inline constexpr SentField kExtFlhPwrCtlGpioField{"ExtFlhPwrCtlGpio", 0, 0xFF};
// One bit of the power control byte; a larger value would be sent as its
// lowest bit.
inline constexpr SentField kExtFlhFreqSeqField{"ExtFlhFreqSeq", 0, 1};

// The agent's header, when the tool makes it (its download control word):
// flash sizes in whole MB, the AP size one byte and never 0, the CP size the
// high nibble of the first byte (0 tells the board there is no CP flash).
inline constexpr SentField kAgentApFlashMbField{"APFlashSizeMB", 1, 0xFF};
inline constexpr SentField kAgentCpFlashMbField{"CPFlashSizeMB", 0, 0xF};

// Flash sizes are configured in bytes and sent in MB.
inline constexpr int kFlashMbShift = 20;
inline constexpr std::int64_t kFlashMb = std::int64_t{1} << kFlashMbShift;

// The speed a serial port is opened or switched at: a positive int.
inline constexpr SentField kSerialBaudField{"baud rate", 1, 0x7FFFFFFF};

} // namespace SharedDefs
