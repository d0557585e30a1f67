// The last step of the load: every value that will be sent to the board must
// fit the field that carries it (SharedDefs/SentFields.h), or the load is
// refused naming section, key and the field's range. A value is checked
// where it is sent: the run-time record's values only when that record, and
// its element, are enabled; the assist port's and the AT reset's speeds only
// when a line has an assist port or the AT reset is configured.
#include "CfgLoadLog.h"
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

// A flash size goes to the board in whole MB: the remainder is dropped, and
// said so.
bool FlashSizeFits(const std::string& where, int64_t bytes, const SentField& f) {
    const int64_t mb = bytes >> SharedDefs::kFlashMbShift;
    if (!Fits(where, mb, f, " MB")) return false;
    if (bytes & (SharedDefs::kFlashMb - 1))
        ParaLog().logWarn(StrFormat("config %s value 0x%llx is not a whole number of MB; the board is told %lld MB",
                                    where.c_str(), L(bytes), L(mb)));
    return true;
}

bool RunTimeRecordFits(const CfgRecords& r) {
    const TControl& c = r.control;
    if (c.pr_runtime_ctrl_en != 1) return true;
    if (c.chip_ctl_para_en == 1) {
        const SubSelInfo& sel = r.package_info.selinfo;
        const bool fromProduct = sel.select_product_support == 1 && sel.select_ovwr_storcfg == 1;
        const auto where = [&](const char* storage, const char* key) {
            return fromProduct ? StrFormat("product %s storage %s size", sel.selected_product.c_str(), storage)
                               : KeyText("storage_cfg", key);
        };
        if (!FlashSizeFits(where("ap_flash", "ap_flash_size"), r.storage_cfg.ap_flash_size,
                           SharedDefs::kApFlhSzField) ||
            !FlashSizeFits(where("cp_flash", "cp_flash_size"), r.storage_cfg.cp_flash_size,
                           SharedDefs::kCpFlhSzField))
            return false;
    }
    if (c.board_ctl_para_en != 1) return true;
    return Fits(KeyText("control", "io_vol_18_or_33"), c.io_vol_18_or_33, SharedDefs::kPwrIO18Or33Field) &&
           Fits(KeyText("control", "ext_flash_pwrctl_gpio"), c.ext_flash_pwrctl_gpio,
                SharedDefs::kExtFlhPwrCtlGpioField) &&
           Fits(KeyText("control", "ext_flash_freq_seq"), c.ext_flash_freq_seq, SharedDefs::kExtFlhFreqSeqField);
}

} // namespace

int CheckSentValues(const CfgRecords& r) {
    if (!BaudsFit(r) || !ControlWordFits(r.control) || !RunTimeRecordFits(r)) return SharedDefs::ParameterError;
    return 0;
}

} // namespace SetupArgs
