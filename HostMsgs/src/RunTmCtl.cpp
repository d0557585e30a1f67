/*
 * Turns the run-time configuration record into bytes (its chip and board elements) and parses the
 * agent's result. PrRunTmCtlParaCls::to_bytes appends each element whose enable is exactly 1, chip
 * first. Each element's to_bytes sets its Lenth before writing, and CellWriter checks every byte
 * field. The result parser keeps the length and the three success bits of byte 0, and the verdict
 * needs both a 4-byte length and bit 0 set.
 */
#include "HostMsgs/RunTmCtl.h"

#include "SharedDefs/CellWriter.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SentFields.h"

namespace HostMsgs {

using SharedDefs::Bytes;
using SharedDefs::CellWriter;

Bytes ChipCtlParaCls::to_bytes() {
    Lenth = 2;
    // Beside the verify bit; never wrapped.
    SharedDefs::CheckCellBits(CpFlhSz, SharedDefs::kCpFlhSzBits, SharedDefs::kCpFlhSzField.field);
    // The verify bit plus CP in MB shifted left: verify 1 with CP 1 gives 1 + 2 = 0x03.
    const std::int64_t bytes1_val = (VerifyFlhSzNeed & 1) + (CpFlhSz << 1);
    return CellWriter().U8(IEI, "IEI").U8(Lenth, "Lenth").U8(bytes1_val, "bytes1_val").U8(ApFlhSz, "ApFlhSz").Take();
}

Bytes ExtFlhDldCtlIECls::to_bytes() const {
    // Only the low bit of each flag counts: need 1, level 1 and sequence 0 give 1 + 2 = 0x03,
    // while sequence 3 adds 0x04.
    const std::int64_t pwrctl_byte1 = (ExtFlhPwrCtlNeed & 1) + ((ExtFlhPCtlGpioLvl & 1) << 1) + ((ExtFlhFreqSeq & 1) << 2);
    return CellWriter().U8(pwrctl_byte1, "pwrctl_byte1").U8(ExtFlhPwrCtlGpio, "ExtFlhPwrCtlGpio").Take();
}

Bytes BoardCtlParaCls::to_bytes() {
    const Bytes EFDldCtlData = tExfFlhDldCtlIE.to_bytes();
    // Counts the I/O voltage byte plus the two bytes of the sub-element, so it is 3.
    Lenth = static_cast<std::int64_t>(EFDldCtlData.size()) + 1;
    return CellWriter().U8(IEI, "IEI").U8(Lenth, "Lenth").U8(PwrIO18_or_33, "PwrIO18_or_33").Raw(EFDldCtlData).Take();
}

Bytes PrRunTmCtlParaCls::to_bytes() {
    Bytes out;
    if (ChipCtlParaEn == 1) SharedDefs::PutBytes(out, tChipCtlPara.to_bytes());
    if (BoardCtlParaEn == 1) SharedDefs::PutBytes(out, tBoardCtlPara.to_bytes());
    return out;
}

void PrRunTmCtlResultCls::from_bytes(std::span<const std::uint8_t> bytes) {
    ResultBytesLen = bytes.size();
    // An empty result keeps the success bits as they were but still records length 0, so the
    // verdict becomes ParameterError.
    if (bytes.empty()) return;
    RunTmCtlSuc = bytes[0] & 1;
    ChipCtlParaSuc = (bytes[0] >> 1) & 1;
    BoardCtlParaSuc = (bytes[0] >> 2) & 1;
}

int PrRunTmCtlResultCls::VerifyPrRunTmCtlRst() const {
    if (ResultBytesLen != 4) return SharedDefs::ParameterError;
    if (RunTmCtlSuc != 1) return SharedDefs::RunTmCtlParaVerifyErr;
    return 0;
}

} // namespace HostMsgs
