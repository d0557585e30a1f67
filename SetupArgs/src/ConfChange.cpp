/*
 * Compares a previous and a current ini document: same section set, same keys per section, same
 * values. In the line-change section, a changed value is tolerated when its key parses as a line
 * key, and its number is collected into linechg_info_set. ConfDiffProc is the entry point: it
 * makes a fresh set, resets the flag to 0, and sets it to 1 on any other difference.
 * LineChgInfoSetUpd dereferences the set, so the clear step must come first.
 */
#include "SetupArgs/ConfChange.h"

#include <algorithm>
#include <vector>

#include "CfgLoadLog.h"
#include "SetupArgs/IniFile.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// ['a', 'b'] as the detector's debug lines show lists.
std::string ListText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += "'" + items[i] + "'";
    }
    return out + "]";
}

// Sorting and dropping repeats makes comparisons ignore order and duplicates, e.g. {"b","a","b"}
// becomes {"a","b"}.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

CfgDiffCls::CfgDiffCls(std::shared_ptr<const IniFile> prev_conf, std::shared_ptr<const IniFile> cur_conf)
    : cfg_old(std::move(prev_conf)), cfg_new(std::move(cur_conf)) {}

void CfgDiffCls::SetConfUnmatchFlag(int flag) {
    conf_unmatch_flag = flag;
    ParaLog().log(StrFormat("SetConfUnmatchFlag [%d] ", flag));
}

// A new set object is made, so a set still held elsewhere through another shared owner keeps its
// old contents.
void CfgDiffCls::LineChgInfoSetClear() { linechg_info_set = std::make_shared<std::set<int64_t>>(); }

void CfgDiffCls::LineChgInfoSetUpd(int64_t port_idx) { linechg_info_set->insert(port_idx); }

bool CfgDiffCls::IsConfigSection(const std::string& sec_name) const {
    return sec_name == linchg_seciton_name;
}

bool CfgDiffCls::ChkMatchLineKey(const std::string& key_item_name) const {
    // rfind from position 0 is a prefix test.
    return key_item_name.rfind(linchg_key_name_start, 0) == 0;
}

// Takes the text between the prefix and the suffix: "7" gives 7 and "12" gives 12, while "", "07",
// "123" and "1a" give -1. At most two digits keep stoi in range.
int64_t CfgDiffCls::GetLineKeyNum(const std::string& key_item_name) const {
    const size_t head = linchg_key_name_start.size();
    const size_t tail = linchg_key_name_end.size();
    const std::string& name = key_item_name;
    // Also refuses names too short to hold both the prefix and the suffix, which would otherwise
    // overlap.
    if (name.size() < head + tail || name.compare(name.size() - tail, tail, linchg_key_name_end) != 0)
        return -1;
    const std::string digits = name.substr(head, name.size() - head - tail);
    // Only the names the line reader builds ("%d": no sign, no leading zero).
    if (digits.empty() || digits.size() > 2) return -1;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    if (digits.size() == 2 && digits[0] == '0') return -1;
    return std::stoi(digits);
}

bool CfgDiffCls::ChkSecItems(const std::string& sec_name) {
    const std::vector<std::string> keys_old = Sorted(cfg_old->Options(sec_name));
    const std::vector<std::string> keys_new = Sorted(cfg_new->Options(sec_name));
    if (keys_old != keys_new) {
        ParaLog().logDebug(StrFormat("section_keys_old =  %s", ListText(keys_old).c_str()));
        ParaLog().logDebug(StrFormat("ChkSecItems [%s] end, false", sec_name.c_str()));
        return false;
    }
    const bool config_section_flag = IsConfigSection(sec_name);
    for (const std::string& key : keys_old) {
        const std::string key_item_old = cfg_old->Get(sec_name, key);
        const std::string key_item_new = cfg_new->Get(sec_name, key);
        if (key_item_old == key_item_new) continue;
        if (!config_section_flag) {
            ParaLog().logDebug(StrFormat("ChkSecItems [%s] end, false", sec_name.c_str()));
            return false;
        }
        // This refusal writes no debug line, unlike the others.
        if (!ChkMatchLineKey(key)) return false;
        const int64_t line_num = GetLineKeyNum(key);
        if (line_num < 0) {
            ParaLog().logDebug("GetLineKeyNum failed ");
            return false;
        }
        ParaLog().log(StrFormat("[%s]-> %s, %s", key.c_str(), key_item_old.c_str(), key_item_new.c_str()));
        // The loop goes on after recording, so every changed line in the section is collected, not
        // just the first.
        LineChgInfoSetUpd(line_num);
    }
    return true;
}

bool CfgDiffCls::ChkSections() {
    const std::vector<std::string> sec_obj_old = cfg_old->Sections();
    const std::vector<std::string> sec_obj_new = cfg_new->Sections();
    const std::vector<std::string> sec_list_old = Sorted(sec_obj_old);
    if (sec_list_old != Sorted(sec_obj_new)) {
        ParaLog().logDebug(StrFormat("ChkSections  set old %s", ListText(sec_obj_old).c_str()));
        ParaLog().logDebug(StrFormat("ChkSections  set new %s", ListText(sec_obj_new).c_str()));
        ParaLog().logDebug("ChkSections set diff");
        return false;
    }
    ParaLog().logDebug("ChkSections set same");
    // Starting at false means two documents with no sections count as different.
    bool ret = false;
    for (const std::string& sec : sec_list_old) {
        ret = ChkSecItems(sec);
        if (!ret) break;
    }
    if (!ret) {
        ParaLog().logDebug("ChkSections sections and items diff");
        return false;
    }
    return true;
}

void CfgDiffCls::ConfDiffProc() {
    LineChgInfoSetClear();
    SetConfUnmatchFlag(0);
    const bool chkSecRet = ChkSections();
    // Flag 1 marks a difference other than tolerated line changes. The log below prints the
    // opposite value: 1 when the sections matched.
    if (!chkSecRet) SetConfUnmatchFlag(1);
    ParaLog().log(StrFormat("ConfDiffProc %d", chkSecRet ? 1 : 0));
}

} // namespace SetupArgs
