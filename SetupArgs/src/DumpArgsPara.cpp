/*
 * Builds and logs a debug dump of the loaded parameters. DumpArgsLines turns ParaArgs into text
 * lines; many settings appear only when set or when they differ from their usual value.
 * DumpArgsPara decides from the load-call step whether to dump now, defer the dump, or skip it. It
 * then drops the second-bootloader record when no second bootloader is supported.
 */
#include "DumpArgsPara.h"

#include "CfgLoadLog.h"
#include "SharedDefs/LdCallPara.h"

namespace SetupArgs {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// A null or empty list gives "[]"; the list {a, b} gives "['a', 'b']".
std::string ListText(const std::vector<std::string>* items) {
    std::string out = "[";
    if (items) {
        for (size_t i = 0; i < items->size(); ++i) {
            if (i) out += ", ";
            out += "'" + (*items)[i] + "'";
        }
    }
    return out + "]";
}

// Casts that match the %lld and %llx formats. X shows a negative value as its 64-bit
// two's-complement hex.
long long L(int64_t v) { return static_cast<long long>(v); }
unsigned long long X(int64_t v) { return static_cast<unsigned long long>(v); }

} // namespace

std::vector<std::string> DumpArgsLines(const ParaArgs& a, int64_t pkgflag) {
    std::vector<std::string> out;
    auto add = [&out](std::string line) { out.push_back(std::move(line)); };

    // Port names are joined with no separator, so ports "3" and "5" print as "35".
    std::string ports;
    if (a.lineconfig)
        for (const auto& line : a.lineconfig->tLineList) ports += line->port;
    add(StrFormat("args->linelist com:%s", ports.c_str()));
    add(StrFormat("args->baud:  \t\t%lld", L(a.baud)));
    add(StrFormat("args->agbaud: \t\t%lld", L(a.agbaud)));
    // Each filter is printed only when it is nonzero.
    if (a.filter_embedusb) add(StrFormat("args->filter_embedusb: \t\t%lld", L(a.filter_embedusb)));
    if (a.filter_externcom) add(StrFormat("args->filter_externcom: \t\t%lld", L(a.filter_externcom)));
    if (a.filter_explicitcom_list && !a.filter_explicitcom_list->empty())
        add(StrFormat("args->filter_explicitcom: \t\t%s", ListText(a.filter_explicitcom_list.get()).c_str()));
    add(StrFormat("args->agskip: \t%lld, ->blskip: \t%lld, ->sysskip:\t%lld,->cp_sysskip:\t%lld", L(a.agskip),
                  L(a.blskip), L(a.sysskip), L(a.cp_sysskip)));
    add(StrFormat("args->ghash: \t\t%lld", L(a.ghash)));
    if (a.reset != 0) add(StrFormat("args->reset:\t\t%llx", X(a.reset)));
    if (!a.dtr_logic.empty()) add(StrFormat("args->dtr_logic:\t\t%s", a.dtr_logic.c_str()));
    if (!a.rts_logic.empty()) add(StrFormat("args->rts_logic:\t\t%s", a.rts_logic.c_str()));
    if (!a.externreset.empty()) add(StrFormat("args->externreset:\t\t%s", a.externreset.c_str()));
    if (a.detect != 0) add(StrFormat("args->detect:\t\t%lld", L(a.detect)));
    if (a.dribble_dld_en != 0) add(StrFormat("args->dribble_dld_en:\t\t%lld", L(a.dribble_dld_en)));
    if (a.rom_version_int != 0) add(StrFormat("args->rom_version_int:\t\t%llx", X(a.rom_version_int)));
    if (a.bl1ro_version_int != 0) add(StrFormat("args->bl1ro_version_int:\t\t%llx", X(a.bl1ro_version_int)));
    // A genhead that is absent is treated like 0 and not printed.
    const int64_t genhead = a.genhead.value_or(0);
    if (genhead != 0) add(StrFormat("args->genhead:\t\t%lld", L(genhead)));
    // These three values are printed only when they differ from 16, 5 and 6.
    if (a.max_preamble_cnt != 16) add(StrFormat("args->max_preamble_cnt:\t%lld", L(a.max_preamble_cnt)));
    if (a.remap_dld_addr != 0) add(StrFormat("args->remap_dld_addr:\t%lld", L(a.remap_dld_addr)));
    if (a.msg_waittime != 5) add(StrFormat("args->msg_waittime:\t%lld", L(a.msg_waittime)));
    if (a.prempt_detect_time != 6) add(StrFormat("args->prempt_detect_time:\t%lld", L(a.prempt_detect_time)));
    // With use_key_union equal to 1, only the two combined key files are printed. Otherwise all
    // four separate key files are printed, even the empty ones, as soon as any one of them is set.
    if (a.use_key_union == 1) {
        add(StrFormat("args->keyfilebl:\t%s", a.keyfilebl.c_str()));
        add(StrFormat("args->keyfile:   \t%s", a.keyfile.c_str()));
    } else if (!a.pubkeyfilebl.empty() || !a.privkeyfilebl.empty() || !a.pubkeyfile.empty() ||
               !a.privkeyfile.empty()) {
        add(StrFormat("args->pubkeyfilebl:\t%s", a.pubkeyfilebl.c_str()));
        add(StrFormat("args->privkeyfilebl:\t%s", a.privkeyfilebl.c_str()));
        add(StrFormat("args->pubkeyfile:   \t%s", a.pubkeyfile.c_str()));
        add(StrFormat("args->privkeyfile:   \t%s", a.privkeyfile.c_str()));
    }
    // The curve is printed only when it differs from "curve_256".
    if (a.curve_type != "curve_256") add(StrFormat("args->curve_type:   \t%s", a.curve_type.c_str()));
    add(StrFormat("args->ag_biname: \t%s", a.ag_biname.c_str()));
    // The package extraction settings are printed only when the loaded [package_info] switch is
    // exactly 1.
    if (pkgflag == 1) {
        add(StrFormat("args->pkg_extract_exe:\t%s", a.pkg_extract_exe.c_str()));
        add(StrFormat("args->pkg_extract_para:\t%s", ListText(a.pkg_extract_para_list.get()).c_str()));
    }
    if (!a.bl_sign_rawhd_biname.empty())
        add(StrFormat("args->bl_sign_rawhd_biname:\t%s", a.bl_sign_rawhd_biname.c_str()));
    if (!a.blhead_biname.empty()) add(StrFormat("args->blhead_biname:\t%s", a.blhead_biname.c_str()));
    add(StrFormat("args->bl_biname:\t%s", a.bl_biname.c_str()));
    // The second-bootloader names are printed only when that support is exactly 1.
    if (a.bootloader2_support == 1) {
        add(StrFormat("args->bl2head_biname:\t%s", a.bl2head_biname.c_str()));
        add(StrFormat("args->bl2_biname:\t%s", a.bl2_biname.c_str()));
    }
    if (a.bl2skip == 1) add("args->bl2skip 1");
    if (!a.sys_sign_rawhd_biname.empty())
        add(StrFormat("args->sys_sign_rawhd_biname:\t%s", a.sys_sign_rawhd_biname.c_str()));
    if (!a.syshead_biname.empty()) add(StrFormat("args->syshead_biname:\t%s", a.syshead_biname.c_str()));
    add(StrFormat("args->sys_biname:\t%s", a.sys_biname.c_str()));
    add(StrFormat("args->cp_sys_biname:\t%s", a.cp_sys_biname.c_str()));
    if (a.opt_storage_list && !a.opt_storage_list->empty())
        add(StrFormat("args->opt_storage_list:\t%s", a.opt_storage_list->c_str()));
    for (size_t idx = 0; idx < a.ap_flash_spec_images.size(); ++idx)
        add(StrFormat("args->ap_flash_spec_images[%zu]:\t%s", idx, a.ap_flash_spec_images[idx].c_str()));
    for (size_t idx = 0; idx < a.cp_flash_spec_images.size(); ++idx)
        add(StrFormat("args->cp_flash_spec_images[%zu]:\t%s", idx, a.cp_flash_spec_images[idx].c_str()));
    if (!a.format_path.empty()) add(StrFormat("args->format_path:\t%s", a.format_path.c_str()));
    // A flex entry with no path prints "None", and one with no burn address prints 0x0.
    if (a.flexlist)
        for (const auto& f : *a.flexlist)
            add(StrFormat("flexname:%s, filepath:%s, burnaddr:0x%llx", f->flexname.c_str(),
                          f->filepath.value_or("None").c_str(), X(f->burnaddr.value_or(0))));
    // A package flex entry always carries a burn address, so no default is needed.
    if (a.pkgflx_list)
        for (const auto& f : *a.pkgflx_list)
            add(StrFormat("pkgflx name:%s, filepath:%s, burnaddr:0x%llx", f->flexname.c_str(),
                          f->filepath.value_or("None").c_str(), X(f->burnaddr)));
    return out;
}

void DumpArgsPara(const ParaArgs& args, CfgRecords& r) {
    Journal::CModLog& log = ParaLog();
    // In the prepare step the dump is never written. With the logger off it is skipped outright;
    // otherwise it is marked pending. Either way the bl2img reset below is not reached in this
    // step.
    if (args.tLdCallPara && args.tLdCallPara->ChkP2IPrepLdStep() == 1) {
        if (log.getOff() == 1) {
            log.logDebug("LoadPara P2IPrepLdStep DumpArgsPara log skip");
        } else {
            args.tLdCallPara->SetP2ILdPrepLogPend();
            log.logDebug("LoadPara P2IPrepLdStep DumpArgsPara log pend");
        }
        return;
    }
    // In the product-selection step, a pending dump turns the logger on and clears the mark, so
    // the deferred dump is written by this call.
    if (args.tLdCallPara && args.tLdCallPara->ChkP2IPrSelGenLdStep() == 1 &&
        args.tLdCallPara->ChkP2ILdPrepLogPend() != 0) {
        log.logDebug(StrFormat("LoadPara PrSelGenLdStep cur logoff= %d, setOn log", log.getOff()));
        log.setOn();
        args.tLdCallPara->ClrP2ILdPrepLogPend();
    }
    if (log.IsDebugOn()) // the dump is long: not built for nothing
        for (const std::string& line : DumpArgsLines(args, r.package_info.pkgflag)) log.logDebug(line);
    // Runs on every call except the prepare step.
    if (args.bootloader2_support != 1) r.bl2img.reset();
}

} // namespace SetupArgs
