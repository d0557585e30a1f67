/*
 * Builds the two 4-byte download control words. In each word, byte 0 is CtrlMagic plus a 4-bit
 * value shifted into the high nibble: TailBaud for BRDldUpgCtrl, the CP flash size in MB for
 * AgDldUpgCtrl. The middle bytes hold the wait counts, or the AP size and reserved byte. The last
 * byte is the low 8 bits of the sum of the other fields. The agent size setters take byte counts,
 * refuse sizes that are not whole MiB, store MB and refresh ChkSum. AgDldUpgCtrl::to_bytes
 * recomputes the checksum, while BRDldUpgCtrl::to_bytes writes its stored ChkSum.
 */
#include "Image/CtrlWords.h"

#include "ImageLog.h"
#include "RecordChecks.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SentFields.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {

using SharedDefs::kAgentApFlashMbField;
using SharedDefs::kAgentCpFlashMbField;
// Sizes are tested for alignment with the mask MiB - 1 and converted by shifting with
// kFlashMbShift. Both steps agree only while MiB equals 1 << kFlashMbShift.
constexpr std::int64_t MiB = SharedDefs::kFlashMb;

// The second modulo keeps negative sums in 0..255. For example, -1 % 256 is -1 in C++, and adding
// 256 gives 255; a sum of 300 gives 44.
std::int64_t Low8(std::int64_t sum) { return ((sum % 256) + 256) % 256; }

// Byte 0 of either word: the magic plus the second field in the high nibble.
std::uint8_t NibbleByte(const char* what, std::int64_t magic, std::int64_t high) {
    // The magic is added, not ORed. Magic 0x5 with high 3 gives 0x35, but a magic above 0xF would
    // carry into the nibble.
    if (high < 0 || high > 0xF)
        throw std::out_of_range(std::string(what) + " " + std::to_string(high) +
                                " does not fit in 4 bits");
    return ToByte("CtrlMagic", magic + (high << 4));
}

} // namespace

// ChkSum is built from the current CtrlMagic and TailBaud, so set those first. A later change to
// either leaves ChkSum stale, and to_bytes writes the stale value.
void BRDldUpgCtrl::SetWait100msCnt(std::int64_t ConnWait100msCnt, std::int64_t HostCtrlWait100MsCnt) {
    ConnWait100MsCnt = ConnWait100msCnt;
    // The parameter HostCtrlWait100MsCnt shadows the member, hence this->. ConnWait100msCnt
    // differs from the member ConnWait100MsCnt only in letter case.
    this->HostCtrlWait100MsCnt = HostCtrlWait100MsCnt;
    ChkSum = Low8(CtrlMagic + TailBaud + ConnWait100MsCnt + this->HostCtrlWait100MsCnt);
}

Bytes BRDldUpgCtrl::to_bytes() const {
    return {NibbleByte("TailBaud", CtrlMagic, TailBaud), ToByte(SharedDefs::kConnWait100MsCntField.field, ConnWait100MsCnt),
            ToByte(SharedDefs::kHostCtrlWait100MsCntField.field, HostCtrlWait100MsCnt), ToByte("ChkSum", ChkSum)};
}

// A cleared word serialises as four zero bytes.
void BRDldUpgCtrl::clear() {
    CtrlMagic = 0;
    TailBaud = 0;
    ConnWait100MsCnt = 0;
    HostCtrlWait100MsCnt = 0;
    ChkSum = 0;
}

// A size of 3 * MiB stores 3. A size of zero is refused, yet the word still records AP 0 with a
// refreshed checksum. A misaligned or out-of-range size leaves the fields untouched.
int AgDldUpgCtrl::SetAPFlhSize(std::int64_t APFlashSizeBytes) {
    if (APFlashSizeBytes & (MiB - 1)) {
        ImgLog().logError(StrFormat("AgDldUpgCtrl SetAPFlhSize 0x%llx not aligned to MBtyes",
                                    static_cast<long long>(APFlashSizeBytes)));
        return SharedDefs::ParameterError;
    }
    const std::int64_t mb = APFlashSizeBytes >> SharedDefs::kFlashMbShift;
    if (mb == 0) {
        APFlashSizeMB = 0;
        ChkSum = Low8(CtrlMagic + CPFlashSizeMB + APFlashSizeMB + RsvByte);
        ImgLog().logError("AgDldUpgCtrl SetAPFlhSize 0 MBtyes");
        return SharedDefs::ParameterError;
    }
    // Byte 1 holds the size; refuse here rather than fail at serialisation.
    if (!kAgentApFlashMbField.Holds(mb)) {
        ImgLog().logError(StrFormat("AgDldUpgCtrl SetAPFlhSize 0x%llx out of range, at most %lld MB",
                                    static_cast<long long>(APFlashSizeBytes),
                                    static_cast<long long>(kAgentApFlashMbField.hi)));
        return SharedDefs::ParameterError;
    }
    APFlashSizeMB = mb;
    ChkSum = Low8(CtrlMagic + CPFlashSizeMB + APFlashSizeMB + RsvByte);
    ImgLog().logDebug(StrFormat("AgDldUpgCtrl SetAPFlhSize 0x%llx MBtyes", static_cast<long long>(mb)));
    return 0;
}

// Unlike the AP setter, a zero size succeeds here: the word stores CPFlashNoSpaceVal rather than
// 0. A misaligned size is logged only as a warning but is still refused.
int AgDldUpgCtrl::SetCPFlhSize(std::int64_t CPFlashSizeBytes) {
    if (CPFlashSizeBytes & (MiB - 1)) {
        ImgLog().logWarn(StrFormat("AgDldUpgCtrl SetCPFlhSize 0x%llx not aligned to MBtyes",
                                   static_cast<long long>(CPFlashSizeBytes)));
        return SharedDefs::ParameterError;
    }
    const std::int64_t mb = CPFlashSizeBytes >> SharedDefs::kFlashMbShift;
    if (mb == 0) {
        ImgLog().logDebug(StrFormat("AgDldUpgCtrl CPFlashSizeBytes %llx",
                                    static_cast<long long>(CPFlashSizeBytes)));
        CPFlashSizeMB = CPFlashNoSpaceVal;
        ChkSum = Low8(CtrlMagic + CPFlashSizeMB + APFlashSizeMB + RsvByte);
        ImgLog().logDebug("AgDldUpgCtrl SetCPFlhSize no space");
        return 0;
    }
    // The size shares byte 0 with the magic: its nibble holds the size.
    if (!kAgentCpFlashMbField.Holds(mb)) {
        ImgLog().logError(StrFormat("AgDldUpgCtrl SetCPFlhSize 0x%llx out of range, at most %lld MB",
                                    static_cast<long long>(CPFlashSizeBytes),
                                    static_cast<long long>(kAgentCpFlashMbField.hi)));
        return SharedDefs::ParameterError;
    }
    CPFlashSizeMB = mb;
    ChkSum = Low8(CtrlMagic + CPFlashSizeMB + APFlashSizeMB + RsvByte);
    ImgLog().logDebug(StrFormat("AgDldUpgCtrl SetCPFlhSize 0x%llx MB", static_cast<long long>(mb)));
    return 0;
}

// The checksum is recomputed from the current fields, so a ChkSum left stale by direct field
// changes never reaches the output.
Bytes AgDldUpgCtrl::to_bytes() const {
    const std::int64_t sum = Low8(CtrlMagic + CPFlashSizeMB + APFlashSizeMB + RsvByte);
    return {NibbleByte(kAgentCpFlashMbField.field, CtrlMagic, CPFlashSizeMB),
            ToByte(kAgentApFlashMbField.field, APFlashSizeMB),
            ToByte("RsvByte", RsvByte), ToByte("ChkSum", sum)};
}

// Like BRDldUpgCtrl::clear, this zeroes the magic too; the resulting bytes are all zero.
void AgDldUpgCtrl::clear() {
    CtrlMagic = 0;
    CPFlashSizeMB = 0;
    APFlashSizeMB = 0;
    RsvByte = 0;
    ChkSum = 0;
}

} // namespace Image
