#pragma once
// The run-time configuration message that the agent applies (the data of
// extended command 0x101) and its 4-byte result:
//
//   chip element   20 02 b1 ap    b1: bit 0 verify sizes, bits 1-7 CP MB
//   board element  21 03 io p1 gpio   p1: bit 0 power control, bit 1 GPIO
//                                     level, bit 2 frequency sequence
//
// Each element is sent when its enable is 1. Fields are integers held at
// full width; to_bytes throws SharedDefs::CellRangeError for a byte field
// that does not fit (the one-bit flags send their lowest bit).
#include <cstdint>
#include <span>

#include "SharedDefs/Bytes.h"

namespace HostMsgs {

class ChipCtlParaCls {
public:
    std::int64_t IEI = 0x20;
    std::int64_t Lenth = 0; // 2 once written
    std::int64_t VerifyFlhSzNeed = 0;
    std::int64_t CpFlhSz = 0; // MB, 0 to 127
    std::int64_t ApFlhSz = 0; // MB, 0 to 255

    void SetVerifyFlhSzNeed(std::int64_t v) { VerifyFlhSzNeed = v; }
    void SetAPFlhSize(std::int64_t mb) { ApFlhSz = mb; }
    void SetCPFlhSize(std::int64_t mb) { CpFlhSz = mb; }
    SharedDefs::Bytes to_bytes();
};

// The board element's last two bytes.
class ExtFlhDldCtlIECls {
public:
    std::int64_t ExtFlhPwrCtlNeed = 0;
    std::int64_t ExtFlhPwrCtlGpio = 0;
    std::int64_t ExtFlhFreqSeq = 0;
    std::int64_t ExtFlhPCtlGpioLvl = 1;

    void SetExtFlhDldCtl(std::int64_t need, std::int64_t gpio, std::int64_t level) {
        ExtFlhPwrCtlNeed = need;
        ExtFlhPwrCtlGpio = gpio;
        ExtFlhPCtlGpioLvl = level;
    }
    void SetExtFlhFreqSeq(std::int64_t seq) { ExtFlhFreqSeq = seq; }
    SharedDefs::Bytes to_bytes() const;
};

class BoardCtlParaCls {
public:
    std::int64_t IEI = 0x21;
    std::int64_t Lenth = 0; // 3 once written
    std::int64_t PwrIO18_or_33 = 0;
    ExtFlhDldCtlIECls tExfFlhDldCtlIE;

    ExtFlhDldCtlIECls& GetExfFlhDldCtl() { return tExfFlhDldCtlIE; }
    void SetPwrIO18Or33(std::int64_t v) { PwrIO18_or_33 = v; }
    SharedDefs::Bytes to_bytes();
};

class PrRunTmCtlParaCls {
public:
    std::int64_t RunTmCtlEn = 0; // the record is sent only when it is 1
    std::int64_t ChipCtlParaEn = 0;
    std::int64_t BoardCtlParaEn = 0;
    ChipCtlParaCls tChipCtlPara;
    BoardCtlParaCls tBoardCtlPara;

    void SetRunTmCtlEn(std::int64_t v) { RunTmCtlEn = v; }
    std::int64_t GetRunTmCtlEn() const { return RunTmCtlEn; }
    void SetChipCtlParaEn(std::int64_t v) { ChipCtlParaEn = v & 1; }
    void SetBoardCtlParaEn(std::int64_t v) { BoardCtlParaEn = v & 1; }
    ChipCtlParaCls& GetChipCtl() { return tChipCtlPara; }
    BoardCtlParaCls& GetBoardCtl() { return tBoardCtlPara; }
    // The enabled elements, chip first: 0, 4, 5 or 9 bytes.
    SharedDefs::Bytes to_bytes();
};

// The agent's answer: success bits in its first byte.
class PrRunTmCtlResultCls {
public:
    std::size_t ResultBytesLen = 0;
    int RunTmCtlSuc = 0;     // bit 0
    int ChipCtlParaSuc = 0;  // bit 1
    int BoardCtlParaSuc = 0; // bit 2

    void from_bytes(std::span<const std::uint8_t> bytes);
    // ParameterError for a result of any length but 4, RunTmCtlParaVerifyErr
    // when bit 0 is clear, else 0; the element bits do not count.
    int VerifyPrRunTmCtlRst() const;
};

} // namespace HostMsgs
