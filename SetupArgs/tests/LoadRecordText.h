/*
 * Renders a SharedDefs::ParaArgs record as one "field = value" line per field, so a test can
 * compare a whole load result with a golden file in a single string comparison. Esc keeps each
 * value on its own line, and small formatters handle plain numbers, optionals, string lists and
 * number lists. Paths under the tool or fixture folder are rewritten to fixed tokens so the text
 * does not depend on where the test runs. RecordText writes the top-level fields first and then
 * the transport parameter tree under a "tree." prefix, in a fixed order that golden files must
 * follow.
 */
#pragma once
// The loaded parameter record as "field = value" lines, for golden files.
// The tool folder and the fixture folder are shown as <tool> and <cfg>.
#include <string>

#include "SetupArgs/ConfigRecords.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/ParaArgs.h"

namespace cfgload_test {

// Only carriage returns and newlines are escaped, so a value such as "a\r\nb" stays on one golden
// line as a\r\nb with visible backslashes.
inline std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\r') o += "\\r";
        else if (c == '\n') o += "\\n";
        else o += c;
    }
    return o;
}

// a.lineconfig, a.filter_explicitcom_list, a.tTransPara and every pointer in the key table are
// dereferenced without checks, so all must be set before the call.
inline std::string RecordText(const SharedDefs::ParaArgs& a, const std::string& toolDir, const std::string& cfgDir) {
    std::string out;
    auto put = [&out](const std::string& k, const std::string& v) { out += k + " = " + Esc(v) + "\n"; };
    auto num = [&put](const std::string& k, int64_t v) { put(k, std::to_string(v)); };
    auto opt = [&put](const std::string& k, const std::optional<int64_t>& v) {
        put(k, v ? std::to_string(*v) : "<none>");
    };
    auto list = [](const std::vector<std::string>& v) {
        std::string s = "[";
        // Joins with "|" and no spaces, so {"a","b"} gives [a|b] and an empty list gives [].
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
        return s + "]";
    };
    auto nums = [](const std::vector<int64_t>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
        return s + "]";
    };
    // Replaces a leading tool or fixture folder with its token; an empty folder is skipped because
    // every path starts with it. For example, toolDir "/t" turns "/t/k.pem" into "<tool>/k.pem",
    // and such a path then no longer starts with cfgDir.
    auto path = [&](std::string p) {
        for (const auto& [from, to] : {std::pair{toolDir, std::string("<tool>")}, std::pair{cfgDir, std::string("<cfg>")}})
            if (!from.empty() && p.rfind(from, 0) == 0) p = to + p.substr(from.size());
        return p;
    };
    // An unset line count prints -1, and each line prints as idx:port&snd_ass_port, with -1 for an
    // unset index.
    num("linenum", a.lineconfig->linenum.value_or(-1));
    for (const auto& l : a.lineconfig->tLineList)
        put("line", std::to_string(l->idx.value_or(-1)) + ":" + l->port + "&" + l->snd_ass_port);
    num("baud", a.baud);
    num("agbaud", a.agbaud);
    num("snd_ass_port_baud", a.snd_ass_port_baud);
    num("filter_embedusb", a.filter_embedusb);
    num("filter_externcom", a.filter_externcom);
    put("filter_explicitcom_list", list(*a.filter_explicitcom_list));
    // Each USB id pair is written quoted as 'vid':'pid', one hwid line per entry.
    for (const auto& h : a.tTransPara->GetTrSubAPara().GetEmbUsbHwidList()) put("hwid", "'" + h.usb_vid + "':'" + h.usb_pid + "'");
    num("ghash", a.ghash);
    num("gpppkg", a.gpppkg);
    num("use_key_union", a.use_key_union);
    // Only the key files and binary names in this table go through path(); every other string
    // field is printed as stored.
    for (auto [k, v] : {std::pair{"keyfile", &a.keyfile}, {"keyfilebl", &a.keyfilebl}, {"privkeyfile", &a.privkeyfile},
                        {"pubkeyfile", &a.pubkeyfile}, {"privkeyfilebl", &a.privkeyfilebl}, {"pubkeyfilebl", &a.pubkeyfilebl},
                        {"aghead_biname", &a.aghead_biname}, {"ag_biname", &a.ag_biname},
                        {"bl_sign_rawhd_biname", &a.bl_sign_rawhd_biname}, {"blhead_biname", &a.blhead_biname},
                        {"bl_biname", &a.bl_biname}, {"bl2head_biname", &a.bl2head_biname}, {"bl2_biname", &a.bl2_biname},
                        {"sys_sign_rawhd_biname", &a.sys_sign_rawhd_biname}, {"syshead_biname", &a.syshead_biname},
                        {"sys_biname", &a.sys_biname}, {"cp_sys_biname", &a.cp_sys_biname},
                        {"cp_syshead_biname", &a.cp_syshead_biname}})
        put(k, path(*v));
    put("curve_type", a.curve_type);
    num("extern_sec_head_used", a.extern_sec_head_used);
    num("agskip", a.agskip);
    num("blskip", a.blskip);
    num("bl2skip", a.bl2skip);
    num("bl2_headaddr_check_flag", a.bl2_headaddr_check_flag);
    num("sysskip", a.sysskip);
    num("cp_sysskip", a.cp_sysskip);
    opt("blburnaddr", a.blburnaddr);
    opt("bl2burnaddr", a.bl2burnaddr);
    opt("sysburnaddr", a.sysburnaddr);
    opt("cp_sysburnaddr", a.cp_sysburnaddr);
    num("reset", a.reset);
    put("dtr_logic", a.dtr_logic);
    put("rts_logic", a.rts_logic);
    num("detect", a.detect);
    put("detect_support_tips", a.detect_support_tips);
    num("premptest", a.premptest);
    num("prmptime", a.prmptime);
    put("externreset", a.externreset);
    put("atreset", a.atreset);
    num("atbaud", a.atbaud);
    num("detcnt", a.detcnt);
    put("trace", a.trace);
    num("trc_ser_int", a.trc_ser_int);
    opt("genhead", a.genhead);
    num("max_preamble_cnt", a.max_preamble_cnt);
    num("msg_waittime", a.msg_waittime);
    num("lpc_recover_en", a.lpc_recover_en);
    num("prempt_detect_time", a.prempt_detect_time);
    num("pullup_qspi", a.pullup_qspi);
    put("test_protocol", a.test_protocol);
    num("remap_dld_addr", a.remap_dld_addr);
    num("dribble_dld_en", a.dribble_dld_en);
    num("bl1_sec_dld_support", a.bl1_sec_dld_support);
    num("forbid_burn_imgbl1", a.forbid_burn_imgbl1);
    num("sec_dld_blimg_develop_upg_en", a.sec_dld_blimg_develop_upg_en);
    num("sec_nego_force_creat_test", a.sec_nego_force_creat_test);
    num("bootloader2_support", a.bootloader2_support);
    num("rom_version_int", a.rom_version_int);
    num("bl1ro_version_int", a.bl1ro_version_int);
    num("dld_upg_ctrl_valid", a.dld_upg_ctrl_valid);
    num("dld_upg_connwait_100ms_cnt", a.dld_upg_connwait_100ms_cnt);
    num("dld_upg_ctrlwait_100ms_cnt", a.dld_upg_ctrlwait_100ms_cnt);
    put("burnonetype", a.burnonetype);
    num("burnoneddr", a.burnoneddr);
    // The transport tree is written after all top-level fields, so its lines close the golden
    // text.
    const SharedDefs::TransParaClass& t = *a.tTransPara;
    const auto& asso = t.GetAssoPara();
    put("tree.AutoTerminateList", t.AutoTerminateList);
    num("tree.AutoModeNotSupport", t.AutoModeNotSupport);
    put("tree.assist_second_port_cmd", t.GetTrSubAPara().GetAssSndPortCmd());
    put("tree.rom_version_int_append_list", nums(asso.rom_version_int_append_list));
    put("tree.bl1ro_version_int_append_list", nums(asso.bl1ro_version_int_append_list));
    // Several tree fields share names with top-level fields (bl1_sec_dld_support,
    // forbid_burn_imgbl1 and others), so the golden text shows both copies, the tree ones under
    // the "tree." prefix.
    for (auto [k, v] : {std::pair{"pr_runtime_ctrl_en", asso.pr_runtime_ctrl_en}, {"chip_ctl_para_en", asso.chip_ctl_para_en},
                        {"board_ctl_para_en", asso.board_ctl_para_en}, {"verify_flash_size_need", asso.verify_flash_size_need},
                        {"io_vol_18_or_33", asso.io_vol_18_or_33}, {"ext_flash_freq_seq", asso.ext_flash_freq_seq},
                        {"ext_flash_pwrctl_need", asso.ext_flash_pwrctl_need}, {"ext_flash_pwrctl_gpio", asso.ext_flash_pwrctl_gpio},
                        {"ext_flash_pctlgpio_lvl", asso.ext_flash_pctlgpio_lvl}, {"ext_flash_pwrctl_dly", asso.ext_flash_pwrctl_dly},
                        {"bl1_sec_dld_support", asso.bl1_sec_dld_support}, {"forbid_burn_imgbl1", asso.forbid_burn_imgbl1},
                        {"bootloader2_support", asso.bootloader2_support},
                        {"sec_dld_blimg_develop_upg_en", asso.sec_dld_blimg_develop_upg_en}})
        num(std::string("tree.") + k, v);
    return out;
}

} // namespace cfgload_test
