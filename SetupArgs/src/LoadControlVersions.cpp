// [control] expected ROM versions, terminal modes, assist-port command,
// download-upgrade control word, run-time control and board settings, then
// the rule that bootloader2_support agrees with a [bootld2] section.
#include <vector>

#include "CfgLoadLog.h"
#include "CfgRead.h"
#include "LoadSteps.h"
#include "SetupArgs/ConfigRecords.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using namespace cfgread;
using SharedDefs::StrFormat;

namespace {

// The section that every helper in this file reads.
const std::string sec = "control";

// A version text that is no hexadecimal number refuses the load.
bool ParseVersion(const std::string& key, const std::string& text, int64_t& out) {
    const std::optional<int64_t> v = ParseHexNumber(text);
    if (!v) {
        RefuseConfig(StrFormat("invalid config, %s: \"%s\" is not a hexadecimal version", key.c_str(), text.c_str()),
                     StrFormat("write [control] %s as hexadecimal numbers (a list separated by \";\")", key.c_str()));
        return false;
    }
    out = *v;
    return true;
}

// Items separated by ";", each a hexadecimal version; nothing is dropped.
bool LoadVersionList(const IniFile& conf, const std::string& key, std::vector<int64_t>& list, const char* dbgFmt) {
    if (!HasKey(conf, sec, key)) return true;
    const std::string text = Str(conf, sec, key, "");
    size_t start = 0;
    for (;;) {
        const size_t semi = text.find(';', start);
        // When no ";" is left, the rest of the text is the last item.
        const std::string item = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        int64_t v = 0;
        if (!ParseVersion(key, item, v)) return false;
        list.push_back(v);
        ParaLog().logDebug(StrFormat(dbgFmt, static_cast<unsigned long long>(v)));
        if (semi == std::string::npos) return true;
        start = semi + 1;
    }
}

int64_t IntOr(const IniFile& conf, const std::string& key, int64_t readDef, int64_t absent) {
    return HasKey(conf, sec, key) ? Int(conf, sec, key, readDef) : absent;
}
int64_t BoolOr(const IniFile& conf, const std::string& key, int64_t readDef, int64_t absent) {
    return HasKey(conf, sec, key) ? Bool(conf, sec, key, readDef) : absent;
}

// Uses the same doubling as atreset, sending the command, CR LF, command, CR LF. An invalid text
// is logged and leaves the field empty; the load is not refused.
void LoadAssistCmd(const IniFile& conf, CfgRecords& r) {
    r.control.assist_second_port_cmd = "";
    if (!HasKey(conf, sec, "assist_second_port_cmd")) return;
    const std::string text = Str(conf, sec, "assist_second_port_cmd", "");
    if (CountOf(text, "at") != 1) {
        ParaLog().logError(StrFormat("invalid config, assist_second_port_cmd:%s , should config "
                                     "assist_second_port_cmd like at+tqrst=delay,201",
                                     text.c_str()));
        return;
    }
    r.control.assist_second_port_cmd = text + "\r\n" + text + "\r\n";
}

// The switches are nested: chip and board settings are read only when pr_runtime_ctrl_en is 1, and
// the flash settings only when board_ctl_para_en is 1. On an early return the deeper fields are
// not assigned and keep their previous values.
void LoadRuntimeControl(const IniFile& conf, CfgRecords& r) {
    r.control.pr_runtime_ctrl_en = BoolOr(conf, "pr_runtime_ctrl_en", 0, 0);
    if (r.control.pr_runtime_ctrl_en != 1) return;
    r.control.chip_ctl_para_en = BoolOr(conf, "chip_ctl_para_en", 0, 0);
    if (r.control.chip_ctl_para_en == 1)
        r.control.verify_flash_size_need = BoolOr(conf, "verify_flash_size_need", 0, 0);
    r.control.board_ctl_para_en = BoolOr(conf, "board_ctl_para_en", 0, 0);
    if (r.control.board_ctl_para_en != 1) return;
    r.control.io_vol_18_or_33 = BoolOr(conf, "io_vol_18_or_33", 0, 0);
    r.control.ext_flash_freq_seq = IntOr(conf, "ext_flash_freq_seq", 0, 0);
    r.control.ext_flash_pwrctl_need = BoolOr(conf, "ext_flash_pwrctl_need", 0, 0);
    r.control.ext_flash_pwrctl_gpio = IntOr(conf, "ext_flash_pwrctl_gpio", 0, 0);
    r.control.ext_flash_pwrctl_dly = IntOr(conf, "ext_flash_pwrctl_dly", 0, 0);
}

} // namespace

int LoadVersionsAndBoard(const IniFile& conf, CfgRecords& r) {
    // A missing rom_version means 0.
    r.control.rom_version_int = 0;
    if (HasKey(conf, sec, "rom_version") &&
        !ParseVersion("rom_version", Str(conf, sec, "rom_version", ""), r.control.rom_version_int))
        return SharedDefs::ParameterError;

    // Both lists are cleared before reading, so repeated loads do not pile up entries.
    r.control.rom_version_int_append_list.clear();
    if (!LoadVersionList(conf, "rom_version_append_list", r.control.rom_version_int_append_list,
                         "rom_version_int append %llx"))
        return SharedDefs::ParameterError;
    r.control.bl1ro_version_int_append_list.clear();
    if (!LoadVersionList(conf, "bl1ro_version_append_list", r.control.bl1ro_version_int_append_list,
                         "bl1ro_version_int_append_list append %llx"))
        return SharedDefs::ParameterError;

    if (HasKey(conf, sec, "bl1ro_version")) {
        if (!ParseVersion("bl1ro_version", Str(conf, sec, "bl1ro_version", ""), r.control.bl1ro_version_int))
            return SharedDefs::ParameterError;
        ParaLog().logDebug(
            StrFormat("bl1ro_version_int:\t\t%llx", static_cast<unsigned long long>(r.control.bl1ro_version_int)));
    } else {
        r.control.bl1ro_version_int = 0;
        ParaLog().logDebug("bl1ro_version not configured, default 0\t\t");
    }

    // The list of auto terminations comes from the auto_disconnect key.
    r.control.auto_terminate_list = HasKey(conf, sec, "auto_disconnect") ? Str(conf, sec, "auto_disconnect", "") : "";
    r.control.automode_not_support = IntOr(conf, "automode_not_support", 0, 0);
    LoadAssistCmd(conf, r);
    r.control.dld_upg_ctrl_valid = BoolOr(conf, "dld_upg_ctrl_valid", 0, 0);
    // Absent: the previous load's count stays.
    if (HasKey(conf, sec, "dld_upg_connwait_100ms_cnt"))
        r.control.dld_upg_connwait_100ms_cnt = Int(conf, sec, "dld_upg_connwait_100ms_cnt", 5);
    if (HasKey(conf, sec, "dld_upg_ctrlwait_100ms_cnt"))
        r.control.dld_upg_ctrlwait_100ms_cnt = Int(conf, sec, "dld_upg_ctrlwait_100ms_cnt", 10);
    LoadRuntimeControl(conf, r);
    r.control.bootloader2_support = BoolOr(conf, "bootloader2_support", 0, 0);

    // Only two states are accepted: support 0 with no [bootld2] section, or support 1 with a
    // section. For example, support 1 without a section, or support 0 with one, is logged and
    // gives ParameterError.
    const bool bootld2_section_flag = HasSec(conf, "bootld2");
    if (r.control.bootloader2_support == 0 && !bootld2_section_flag) {
        // The second bootloader is reset and then marked skipped at address 0, because
        // LoadBootloader2 does not touch it when the section is missing.
        r.bl2img.reset();
        r.bl2img.burnaddr = 0;
        r.bl2img.blskip = 1;
    } else if (!(r.control.bootloader2_support == 1 && bootld2_section_flag)) {
        ParaLog().logError(StrFormat("LoadPara bootloader2_support(%lld), bootld2_section_flag %d corrupt",
                                     static_cast<long long>(r.control.bootloader2_support),
                                     bootld2_section_flag ? 1 : 0));
        return SharedDefs::ParameterError;
    }
    return 0;
}

} // namespace SetupArgs
