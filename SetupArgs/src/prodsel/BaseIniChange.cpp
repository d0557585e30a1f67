// Whether the product's base ini is the one merged last time, and the
// removal of stale sections before and after the merge.
#include <algorithm>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/ProdSel.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

// Returns 1 when the base ini must be treated as changed. It returns 0 only when the record's path
// equals the current path and that file exists with the recorded digest. For example,
// "cfg/base.ini@hash:ab12" splits into "cfg/base.ini" and "ab12".
int PrSelChkBsIniCfgChg(const RegenArgs& a, const std::string& select_base_inicfg_cur) {
    const std::string& rec = AssoPara(a.args).GetSelBsIniCfgRec();
    if (rec.empty()) {
        ParaLog().logDebug("PrSelChkBsIniCfgChg True, selected_base_inicfg_rec empty");
        return 1;
    }
    // Exactly one "@hash:" splits the record into path and digest.
    const std::size_t at = rec.find("@hash:");
    // A record with no "@hash:" or with two of them counts as changed.
    if (at == std::string::npos || rec.find("@hash:", at + 1) != std::string::npos) return 1;
    const std::string recPath = rec.substr(0, at);
    // 6 is the length of "@hash:", so the digest is everything after it.
    const std::string recHash = rec.substr(at + 6);
    const std::string absPath = GetDefaultAbsFile(recPath);
    // The current path is compared with the recorded text as written, before it is made absolute.
    if (select_base_inicfg_cur != recPath) {
        ParaLog().logDebug(
            StrFormat("PrSelChkBsIniCfgChg True, select_base_inicfg_cur %s udpate ", select_base_inicfg_cur.c_str()));
        return 1;
    }
    if (!loaders::PathExists(absPath)) {
        ParaLog().logDebug(
            StrFormat("PrSelChkBsIniCfgChg True, selected_base_inicfg_abspath(%s) not exist", absPath.c_str()));
        return 1;
    }
    const std::string calc = loaders::FileDigestHex(absPath);
    if (calc != recHash) {
        ParaLog().logDebug(
            StrFormat("PrSelChkBsIniCfgChg True, hash chg, rec(%s), calc (%s) ", calc.c_str(), recHash.c_str()));
        return 1;
    }
    return 0;
}

// Stops at the first section that RemoveSection fails on. Removals before it stay in place and
// have already marked the configuration changed.
int PrSelGenClrCmnSects(RegenArgs& a, IniFile& cf, const std::vector<std::string>& sections) {
    for (const std::string& name : sections) {
        if (!cf.RemoveSection(name)) {
            ParaLog().logError(StrFormat("PrSelGenClrCmnSects %s error", name.c_str()));
            return SharedDefs::ParameterError;
        }
        a.tRgMdSynCtl->SetCfgChged();
        ParaLog().logDebug(StrFormat("PrSelGenClrCmnSects %s remove", name.c_str()));
    }
    return 0;
}

// Tries flexfile0 up to flexfile(gMaxDldFileNum-1), skipping reserved names. A section that is
// absent is passed over, not an error. Bit i marks flexfile<i> removed, so removing flexfile1 and
// flexfile3 logs 0xa.
int PrSelGenClearFlexs(RegenArgs& a, IniFile& cf, const std::vector<std::string>& reserved) {
    unsigned bits = 0;
    for (int i = 0; i < SharedDefs::gMaxDldFileNum; ++i) {
        const std::string name = "flexfile" + std::to_string(i);
        if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) continue;
        if (!cf.RemoveSection(name)) continue;
        bits |= 1u << i;
        a.tRgMdSynCtl->SetCfgChged();
    }
    ParaLog().logDebug(StrFormat("PrSelGenClearFlexs flexs bits map 0x%x ", bits));
    return 0;
}

} // namespace SetupArgs
