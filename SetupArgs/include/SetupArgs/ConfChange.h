#pragma once
// Change detection between two parses of the top configuration file. A reload
// while lines run may go ahead only when nothing changed but the main port
// ("line_<n>_com" of section "config") of lines that are idle; the detector
// tells the parameter-load front whether anything else changed (the unmatch
// flag) and which lines' ports changed.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace SetupArgs {

class IniFile;

class CfgDiffCls {
public:
    // Holds both parses; compares nothing yet.
    CfgDiffCls(std::shared_ptr<const IniFile> prev_conf, std::shared_ptr<const IniFile> cur_conf);

    // Runs the whole comparison; every run starts from flag 0 and an empty set.
    // A value the reader refuses to give ends it with that failure.
    void ConfDiffProc();
    int GetConfUnmatchFlag() const { return conf_unmatch_flag; }
    // The current set itself; a later run puts a new set in its place.
    std::shared_ptr<const std::set<int64_t>> GetLineChgInfoSet() const { return linechg_info_set; }

    void SetConfUnmatchFlag(int flag);
    void LineChgInfoSetClear();
    void LineChgInfoSetUpd(int64_t port_idx);
    bool IsConfigSection(const std::string& sec_name) const;
    bool ChkMatchLineKey(const std::string& key_item_name) const;
    // The line number of "line_<n>_com": one or two decimal digits; -1 for
    // anything else, which makes the change an unmatch.
    int64_t GetLineKeyNum(const std::string& key_item_name) const;
    bool ChkSecItems(const std::string& sec_name);
    bool ChkSections();

    const std::shared_ptr<const IniFile>& OldConf() const { return cfg_old; }
    const std::shared_ptr<const IniFile>& NewConf() const { return cfg_new; }

private:
    std::shared_ptr<const IniFile> cfg_old;
    std::shared_ptr<const IniFile> cfg_new;
    std::string linchg_seciton_name = "config";
    std::string linchg_key_name_start = "line_";
    std::string linchg_key_name_end = "_com";
    std::shared_ptr<std::set<int64_t>> linechg_info_set = std::make_shared<std::set<int64_t>>();
    int conf_unmatch_flag = 0;
};

} // namespace SetupArgs
