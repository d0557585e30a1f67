// The last step of the load: every value that will be sent to the board must
// fit the field that carries it (SharedDefs/SentFields.h), or the load is
// refused naming section, key and the field's range. A value is checked
// where it is sent: the run-time record's values only when that record, and
// its element, are enabled; the assist port's and the AT reset's speeds only
// when a line has an assist port or the AT reset is configured. A flash size
// is used in whole MB, and a remainder it drops is said.
#include "CfgLoadLog.h"
#include "FlashWindowChecks.h"
#include "LoadSteps.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SentFields.h"

namespace SetupArgs {

using SharedDefs::SentField;
using SharedDefs::StrFormat;

namespace {

long long L(int64_t v) { return static_cast<long long>(v); }

// Where a value came from, for the refusal: "section[control] option[x]".
std::string KeyText(const std::string& section, const std::string& key) {
    return StrFormat("section[%s] option[%s]", section.c_str(), key.c_str());
}

bool Fits(const std::string& where, int64_t value, const SentField& f, const char* unit = "") {
    if (f.Holds(value)) return true;
    RefuseConfig(
        StrFormat("invalid config, %s value %lld%s does not fit the field it is sent in (%s): %lld to %lld%s",
                  where.c_str(), L(value), unit, f.field, L(f.lo), L(f.hi), unit),
        StrFormat("give %s a value from %lld to %lld%s", where.c_str(), L(f.lo), L(f.hi), unit));
    return false;
}

bool BaudsFit(const CfgRecords& r) {
    if (!Fits(KeyText("config", "baud"), r.config.baud.value_or(115200), SharedDefs::kSerialBaudField)) return false;
    bool assist = false;
    for (const auto& line : r.lineconfig.tLineList)
        if (line && !line->snd_ass_port.empty()) assist = true;
    if (assist && !Fits(KeyText("config", "snd_ass_port_baud"), r.config.snd_ass_port_baud.value_or(115200),
                        SharedDefs::kSerialBaudField))
        return false;
    return r.control.atreset.empty() ||
           Fits(KeyText("control", "atbaud"), r.control.atbaud, SharedDefs::kSerialBaudField);
}

bool ControlWordFits(const TControl& c) {
    return Fits(KeyText("control", "dld_upg_connwait_100ms_cnt"), c.dld_upg_connwait_100ms_cnt,
                SharedDefs::kConnWait100MsCntField) &&
           Fits(KeyText("control", "dld_upg_ctrlwait_100ms_cnt"), c.dld_upg_ctrlwait_100ms_cnt,
                SharedDefs::kHostCtrlWait100MsCntField);
}

// Where a flash size came from: the selected product's storage when the
// layout comes from it, else the key under [storage_cfg].
std::string FlashSizeKey(const CfgRecords& r, const char* storage, const char* key) {
    return LayoutOriginOf(r, key, SharedDefs::ProductFlashSize(storage)).Line();
}

// Whether the run-time record tells the board the flash sizes.
bool RecordCarriesFlashSizes(const TControl& c) { return c.pr_runtime_ctrl_en == 1 && c.chip_ctl_para_en == 1; }

bool RunTimeRecordFits(const CfgRecords& r) {
    const TControl& c = r.control;
    if (c.pr_runtime_ctrl_en != 1) return true;
    if (RecordCarriesFlashSizes(c)) {
        const auto mb = [](int64_t bytes) { return bytes >> SharedDefs::kFlashMbShift; };
        if (!Fits(FlashSizeKey(r, "ap_flash", "ap_flash_size"), mb(r.storage_cfg.ap_flash_size),
                  SharedDefs::kApFlhSzField, " MB") ||
            !Fits(FlashSizeKey(r, "cp_flash", "cp_flash_size"), mb(r.storage_cfg.cp_flash_size),
                  SharedDefs::kCpFlhSzField, " MB"))
            return false;
    }
    if (c.board_ctl_para_en != 1) return true;
    return Fits(KeyText("control", "io_vol_18_or_33"), c.io_vol_18_or_33, SharedDefs::kPwrIO18Or33Field) &&
           Fits(KeyText("control", "ext_flash_pwrctl_gpio"), c.ext_flash_pwrctl_gpio,
                SharedDefs::kExtFlhPwrCtlGpioField) &&
           Fits(KeyText("control", "ext_flash_freq_seq"), c.ext_flash_freq_seq, SharedDefs::kExtFlhFreqSeqField);
}

// A flash size is used in whole MB, as the board is told it: the flash
// windows are cut to it (SharedDefs/FlashLayout.h). The dropped remainder is
// said.
void SayFlashSizeCut(const CfgRecords& r, const char* storage, const char* key, int64_t bytes) {
    if ((bytes & (SharedDefs::kFlashMb - 1)) == 0) return;
    const int64_t mb = bytes >> SharedDefs::kFlashMbShift;
    const std::string told =
        RecordCarriesFlashSizes(r.control) ? StrFormat("the board is told %lld MB and ", L(mb)) : "";
    ParaLog().logWarn(StrFormat("config %s value 0x%llx is not a whole number of MB; %sthe flash windows are "
                                "checked with %lld MB",
                                FlashSizeKey(r, storage, key).c_str(), L(bytes), told.c_str(), L(mb)));
}

} // namespace

int CheckSentValues(const CfgRecords& r) {
    if (!BaudsFit(r) || !ControlWordFits(r.control) || !RunTimeRecordFits(r)) return SharedDefs::ParameterError;
    SayFlashSizeCut(r, "ap_flash", "ap_flash_size", r.storage_cfg.ap_flash_size);
    SayFlashSizeCut(r, "cp_flash", "cp_flash_size", r.storage_cfg.cp_flash_size);
    return 0;
}

} // namespace SetupArgs
