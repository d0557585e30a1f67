// The three ways the image-info file is read into the package record, one per
// moment of a package run, and the rule that tells old packages from new.
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Loads the tool version, then carg, then only the MVRG part of the primary info, then the sync
// record. Each load stops the method at its first nonzero code, so a failure leaves the later
// parts unloaded.
int CBundleWarden::PkgPrSelGenExtLoad(const SharedDefs::ParaArgs& args) {
    ModLog().logDebug("PkgPrSelGenExtLoad start");
    if (const int ret = PkgLoadToolVerInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadCargInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadPrimMVRGOnly(args); ret != 0) {
        ModLog().log(StrFormat("PkgPrSelGenExtLoad PkgLoadPrimMVRGOnly failed, ret = 0x%08x", ret));
        return ret;
    }
    // A configured carg whose sync mode is SynIniCfgBinsDrawFromPkg is refused with ParameterError
    // before the sync record is read.
    if (pkginfo.GetCargCfgStat() == 1 && pkginfo.GetCargSyncMode() == SharedDefs::SynIniCfgBinsDrawFromPkg) {
        ModLog().logError("PkgPrSelGenExtLoad carg config pkgmode 0, not allowed.");
        return SharedDefs::ParameterError;
    }
    if (const int ret = PkgLoadExtSyncRec(args); ret != 0) return ret;
    ModLog().logDebug("PkgPrSelGenExtLoad updated");
    return 0;
}

// Loads the full primary info, then the tool version and carg that the format rule reads, so the
// rule is asked only once they are in the record.
int CBundleWarden::PkgPreExtractLoad(const SharedDefs::ParaArgs& args) {
    ModLog().logDebug("PkgPreExtractLoad start");
    if (const int ret = PkgLoadPrimInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadToolVerInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadCargInfo(args); ret != 0) return ret;
    // The answer is dropped: this call is made for its log line, and the test below asks again
    // with logging off.
    PkgChkRuleOldOrNew(args, 1);
    // An old-format package may not come with a configured carg. A tool version that is absent or
    // old makes the format old even when carg is configured, so that case lands here.
    if (PkgChkRuleOldOrNew(args, 0) == 0 && pkginfo.GetCargCfgStat() == 1) {
        ModLog().logError("PkgPreExtractLoad carg configured , toolver old, not allowed.");
        return SharedDefs::PkgOFmtCargExistErr;
    }
    if (const int ret = PkgLoadExtSyncRec(args); ret != 0) return ret;
    ModLog().logDebug("PkgPreExtractLoad updated");
    return 0;
}

// Same loads as PkgPreExtractLoad without the carg refusal; PostExtExtract calls it after the
// extractor has run.
int CBundleWarden::PkgPostExtLoad(const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgLoadPrimInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadToolVerInfo(args); ret != 0) return ret;
    if (const int ret = PkgLoadCargInfo(args); ret != 0) return ret;
    PkgChkRuleOldOrNew(args, 1);
    if (const int ret = PkgLoadExtSyncRec(args); ret != 0) return ret;
    ModLog().logDebug("PkgPostExtLoad updated");
    return 0;
}

// New format (1) only when the tool version is configured and says new, carg is configured, and
// its sync mode is nonzero; each failing test answers 0 at once. For example, a new tool version
// with carg mode 0 answers 0 with an error line. The parameter record is not read.
int CBundleWarden::PkgChkRuleOldOrNew(const SharedDefs::ParaArgs&, int64_t log_on) const {
    const bool log = log_on == 1;
    const auto ver = static_cast<long long>(pkginfo.GetPToolVerNumber());
    if (pkginfo.GetPToolVerCfgStat() == 0) {
        if (log) ModLog().log("PkgChkRuleOldOrNew tool ver not configured, old format pkg");
        return 0;
    }
    if (pkginfo.ChkPToolVerOldOrNewFmt() == 0) {
        if (log) ModLog().log(StrFormat("PkgChkRuleOldOrNew tool ver %lld, old format pkg", ver));
        return 0;
    }
    if (pkginfo.GetCargCfgStat() == 0) {
        if (log) ModLog().log(StrFormat("PkgChkRuleOldOrNew tool ver %lld, carg not config, old format pkg", ver));
        return 0;
    }
    if (pkginfo.GetCargSyncMode() == 0) {
        if (log)
            ModLog().logError(StrFormat("PkgChkRuleOldOrNew tool ver %lld, carg pkgmode illegal 0, old format pkg", ver));
        return 0;
    }
    if (log) ModLog().log(StrFormat("PkgChkRuleOldOrNew tool ver %lld, new format pkg", ver));
    return 1;
}

} // namespace BundleWarden
