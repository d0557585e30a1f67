// The parameter record transfer: runs the load, then copies the section
// records onto the parameter record with the agent-baud and preempt-time
// clamps, builds the run-parameter tree and writes the dump.
#include "SetupArgs/LoadPara.h"

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SetupArgs/ConfigRecords.h"
#include "DumpArgsPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/UserBreak.h"

namespace SetupArgs {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// The upper bound is tested first, so huge values such as 4294967295 become 3200000. Worked
// values: 0 becomes 1500000, 9600 becomes 115200, and 921600 is kept.
int64_t ClampAgBaud(int64_t agbaud) {
    if (agbaud > 3200000) {
        ParaLog().logError(StrFormat("agbaud too big %lld, set to 3200000", static_cast<long long>(agbaud)));
        return 3200000;
    }
    // 0 stands for the default rate; any other rate too slow is raised, and
    // said so, as a configured value is never changed quietly.
    if (agbaud == 0) return 1500000;
    if (agbaud < 115200) {
        ParaLog().logError(StrFormat("agbaud too small %lld, set to 115200", static_cast<long long>(agbaud)));
        return 115200;
    }
    return agbaud;
}

// The transfer uses this, and NamedByRecords also uses it for the digest, so both see the same
// file and package values.
void CopyLinesAndPackage(ParaArgs& a, const CfgRecords& r) {
    // The record gets its own line configuration: a later load refills the
    // component's record, and lines running on this one must not see that.
    a.lineconfig = std::make_shared<LineConfig>(r.lineconfig);
    // Records without a value fall back to 115200 for both line and assist baud. For the agent
    // baud, the fallback 0 becomes 1500000 through ClampAgBaud.
    a.baud = r.config.baud.value_or(115200);
    a.agbaud = ClampAgBaud(r.config.agbaud.value_or(0));
    a.snd_ass_port_baud = r.config.snd_ass_port_baud.value_or(115200);
    a.filter_embedusb = r.config.filter_embedusb;
    a.filter_externcom = r.config.filter_externcom;
    a.filter_explicitcom_list = r.config.filter_explicitcom_list;

    a.pkgflag = r.package_info.pkgflag;
    a.pkg_inicfg_regened_intv = r.package_info.pkg_inicfg_regened_intv;
    a.backward_cfg_restore_en = r.package_info.backward_cfg_restore_en;
    a.pkg_drmd_pkgflx_support = r.package_info.pkg_drmd_pkgflx_support;
    a.pkg_drmd_burnaddr_nocompare = r.package_info.pkg_drmd_burnaddr_nocompare;
    a.pkg_drmd_burnsize_nocheck = r.package_info.pkg_drmd_burnsize_nocheck;
    a.arg_pkg_path_val = r.package_info.arg_pkg_path_val;
    a.arg_chk_info_path = r.package_info.arg_info_path_val;
    a.pkg_extract_exe = r.package_info.pkg_extract_exe;
    a.pkg_extract_para_list = r.package_info.pkg_extract_para_list;
    a.pkg_extract_waittime = r.package_info.pkg_extract_waittime;
    a.pkg_extract_dir = r.package_info.arg_extract_dir_val;
    // This directory comes from the path rules, not from the records.
    a.pkg_cfg_file_absdir = GetPkgCfgFileAbsDir();
}

void CopySecurityAndImages(ParaArgs& a, const CfgRecords& r) {
    // Any nonzero ghash becomes 2, so 1 and 5 both give 2. An absent or zero value gives 0.
    a.ghash = r.security.ghash.value_or(0) != 0 ? 2 : 0;
    a.gpppkg = r.security.gpppkg.value_or(0);
    a.use_key_union = r.security.use_key_union.value_or(0);
    a.keyfile = r.security.keyfile.value_or("");
    a.keyfilebl = r.security.keyfilebl.value_or("");
    a.privkeyfile = r.security.privkeyfile.value_or("");
    a.pubkeyfile = r.security.pubkeyfile.value_or("");
    a.privkeyfilebl = r.security.privkeyfilebl.value_or("");
    a.pubkeyfilebl = r.security.pubkeyfilebl.value_or("");
    a.curve_type = r.security.curve_type;
    a.extern_sec_head_used = r.security.extern_sec_head_used;

    a.aghead_biname = r.agimg.aghead.value_or("");
    a.ag_biname = r.agimg.ag.value_or("");
    a.ag_from_tool_folder = r.agimg.ag_from_tool_folder ? 1 : 0;
    a.agskip = r.agimg.agskip.value_or(0);
    a.bl_sign_rawhd_biname = r.blimg.bl_sign_rawhd.value_or("");
    a.blhead_biname = r.blimg.blhead.value_or("");
    a.bl_biname = r.blimg.bl.value_or("");
    a.blskip = r.blimg.blskip.value_or(0);
    a.bl2head_biname = r.bl2img.blhead.value_or("");
    a.bl2_headaddr_check_flag = r.bl2img.headaddr_check_flag;
    a.bl2_biname = r.bl2img.bl.value_or("");
    a.bl2skip = r.bl2img.blskip.value_or(0);
    a.sys_sign_rawhd_biname = r.sysimg.sys_sign_rawhd.value_or("");
    a.syshead_biname = r.sysimg.syshead.value_or("");
    a.sys_biname = r.sysimg.sys.value_or("");
    a.sysskip = r.sysimg.sysskip.value_or(0);

    a.opt_storage_list = r.storage_cfg.opt_storage_list;
    a.ap_flash_spec_images = r.storage_cfg.ap_flash_spec_images;
    a.cp_flash_spec_images = r.storage_cfg.cp_flash_spec_images;
    a.ap_flash_size = r.storage_cfg.ap_flash_size;
    a.cp_flash_base_addr = r.storage_cfg.cp_flash_base_addr;
    a.cp_flash_size = r.storage_cfg.cp_flash_size;
    a.format_path = r.storage_cfg.format_path;

    a.cp_sys_biname = r.cp_sysimg.cp_sys.value_or("");
    // This is always emptied; no record field feeds it.
    a.cp_syshead_biname = "";
    a.cp_sysskip = r.cp_sysimg.cp_sysskip.value_or(0);
    a.blburnaddr = r.blimg.burnaddr;
    a.bl2burnaddr = r.bl2img.burnaddr;
    a.sysburnaddr = r.sysimg.burnaddr;
    a.cp_sysburnaddr = r.cp_sysimg.burnaddr;
}

// Copies the control section. prmptime is the only field it changes on the way.
void CopyControl(ParaArgs& a, const CfgRecords& r) {
    const TControl& c = r.control;
    a.reset = c.reset;
    a.dtr_logic = c.dtr_logic;
    a.rts_logic = c.rts_logic;
    a.detect = c.detect;
    a.detect_support_tips = c.detect_support_tips;
    a.premptest = c.premptest;
    a.prmptime = c.prmptime;
    // Only 1 to 9 are raised to 10, so 5 becomes 10. Zero and negative values pass through
    // unchanged.
    if (a.prmptime > 0 && a.prmptime < 10) {
        ParaLog().logError(StrFormat("prmptime too small %lld, set to 10", static_cast<long long>(a.prmptime)));
        a.prmptime = 10;
    }
    a.externreset = c.externreset;
    a.externreset_waittime = c.externreset_waittime;
    a.atreset = c.atreset;
    a.atbaud = c.atbaud;
    a.detcnt = c.detcnt;
    // An absent trace setting becomes the string "0".
    a.trace = c.trace.value_or("0");
    a.trc_ser_int = c.trc_ser_int;
    a.genhead = c.genhead;
    a.max_preamble_cnt = c.max_preamble_cnt;
    a.msg_waittime = c.msg_waittime;
    a.lpc_recover_en = c.lpc_recover_en;
    a.prempt_detect_time = c.prempt_detect_time;
    a.pullup_qspi = c.pullup_qspi;
    a.test_protocol = c.test_protocol;
    a.remap_dld_addr = c.remap_dld_addr;
    a.dribble_dld_en = c.dribble_dld_en;
    a.bl1_sec_dld_support = c.bl1_sec_dld_support;
    a.forbid_burn_imgbl1 = c.forbid_burn_imgbl1;
    a.sec_dld_blimg_develop_upg_en = c.sec_dld_blimg_develop_upg_en;
    a.sec_nego_force_creat_test = c.sec_nego_force_creat_test;
    a.bootloader2_support = c.bootloader2_support;
    a.rom_version_int = c.rom_version_int;
    a.bl1ro_version_int = c.bl1ro_version_int;
    a.dld_upg_ctrl_valid = c.dld_upg_ctrl_valid;
    a.dld_upg_connwait_100ms_cnt = c.dld_upg_connwait_100ms_cnt;
    a.dld_upg_ctrlwait_100ms_cnt = c.dld_upg_ctrlwait_100ms_cnt;
}

} // namespace

// Both the end-of-read stop check and a caught UserBreak come here. The log line names the step
// and the stop's cause.
int detail::BrokenOff(const char* step) {
    ParaLog().logError(StrFormat("%s broken off by %s, ret=0x%x", step, SharedDefs::BreakCause().c_str(),
                                 static_cast<unsigned>(SharedDefs::DownloadBreakError)));
    return SharedDefs::DownloadBreakError;
}

// The load lock is held across the read, the copies, the dump and the adoption, so no other load
// can adopt records in between.
int LoadParaToArgs(ParaArgs& args, std::string* cfgRead) {
    std::lock_guard<std::mutex> lk(ConfigLoadLock());
    try {
        std::shared_ptr<CfgRecords> rec;
        const int ret = detail::LoadParaUnlocked(args, rec, cfgRead);
        // A failure decided before any stop keeps its code; one after a
        // stop was seen (the reader gives up a large file at a stop) is the
        // stop's.
        if (ret != 0 && !SharedDefs::UserBreakTaken()) {
            ParaLog().logError(StrFormat("LoadParaToArgs failed 0x%x  ", static_cast<unsigned>(ret)));
            return ret;
        }
        // A stop that came once the file was read ends the load as well,
        // before the record takes anything from it.
        if (SharedDefs::CommandStopped()) return detail::BrokenOff("LoadParaToArgs");
        // The copies take their values from this read's records, not from the adopted ones.
        CopyLinesAndPackage(args, *rec);
        CopySecurityAndImages(args, *rec);
        CopyControl(args, *rec);
        detail::TransParaTransfer(args, *rec);
        // These two values are fixed on every transfer; no configuration key sets them.
        args.burnonetype = "bootloader";
        args.burnoneddr = 0x4000;
        args.flexlist = rec->flexflist;
        args.pkgflx_list = rec->pkgflxf_list;
        // The dump runs only after every field and the run-parameter tree are set, so it shows the
        // finished record.
        DumpArgsPara(args, *rec);
        // Records are adopted only after all earlier steps succeed. A failure or throw before this
        // leaves the adopted records as they were.
        AdoptCfgRecords(rec);
        return 0;
    } catch (const SharedDefs::UserBreak&) {
        return detail::BrokenOff("LoadParaToArgs");
    } catch (const std::exception& e) {
        ParaLog().logError(StrFormat("LoadParaToArgs except %s", e.what()));
        return SharedDefs::UnknownExceptError;
    }
}

namespace detail {

// Works on a copy, so args is not changed. Only the file-naming fields are filled: no control
// values, no run-parameter tree, no dump and no adoption.
ParaArgs NamedByRecords(const ParaArgs& args, const std::string& cfgfile, const CfgRecords& r) {
    ParaArgs named = args;
    // This is the path actually read. With an empty args.cfgfile it is the tool folder's
    // config.ini.
    named.cfgfile = cfgfile;
    CopyLinesAndPackage(named, r);
    CopySecurityAndImages(named, r);
    named.flexlist = r.flexflist;
    named.pkgflx_list = r.pkgflxf_list;
    return named;
}

} // namespace detail

// Derives the layout values from args and publishes them, returning the change bits.
int ApplyFlashLayout(const ParaArgs& args) { return detail::PublishFlashLayout(SharedDefs::FlashLayoutOf(args)); }

namespace detail {

int PublishFlashLayout(const SharedDefs::FlashLayoutValues& given) {
    const int changed = SharedDefs::ConstUpdateFromValues(given);
    // The values logged are the ones read back after publishing, which may differ from those
    // given.
    const SharedDefs::FlashLayoutValues v = SharedDefs::ToldFlashLayout(given); // what was published
    if (changed & SharedDefs::FlashChgApSize) ParaLog().logDebug(StrFormat("ap_flash_size:0x%x", v.ap_flash_size));
    if (changed & SharedDefs::FlashChgCpSize) ParaLog().logDebug(StrFormat("cp_flash_size:0x%x", v.cp_flash_size));
    if (changed & SharedDefs::FlashChgCpBase)
        ParaLog().logDebug(StrFormat("cp_flash_base_addr:0x%x", v.cp_flash_base_addr));
    // Returns 0 when nothing changed; otherwise it returns the FlashChg bits that were set.
    return changed;
}

} // namespace detail

} // namespace SetupArgs
