// The configuration load driver: load-step checks, the product manager file,
// the choice and parse of the top configuration file, the digest gate and the
// section readers in their fixed order.
#include "SetupArgs/LoadPara.h"


#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "LoadSteps.h"
#include "ProductDeck/FrameStore.h"
#include "CfgDigest.h"
#include "CfgGetOpt.h"
#include "CjkGuard.h"
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/ConfigRecords.h"
#include "FlexLoaders.h"
#include "PackageLoaders.h"
#include "SetupArgs/PathRules.h"
#include "StorageLoaders.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/LdCallPara.h"

namespace SetupArgs {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

const char* const prmgrcfg_name = "PRMgrCfg.json";


int CheckLoadStep(ParaArgs& args) {
    if (!args.tLdCallPara) {
        ParaLog().logError("LoadPara tLdCallPara not exist");
        return SharedDefs::ParameterError;
    }
    if (args.tLdCallPara->ChkParaAssValid() != 1) {
        ParaLog().logError("LoadPara tLdCallPara.ChkParaAssValid False");
        return SharedDefs::ParameterError;
    }
    if (args.tLdCallPara->TestAndSetP2ILdStat() != 1) {
        ParaLog().logError("LoadPara tLdCallPara.TestAndSetP2ILdStat False");
        return SharedDefs::ParameterError;
    }
    return 0;
}

int LoadProductManager(ParaArgs& args, const std::string& toolDir) {
    args.prmgrcfg_path = toolDir + "/" + prmgrcfg_name;
    const int r = ProductDeck::LoadPrMgrProc(args);
    if (r != 0) {
        ParaLog().logError(StrFormat("LoadPara LoadPrMgrCfg %s failed %d", prmgrcfg_name, r));
        return r;
    }
    ParaLog().log(StrFormat("LoadPara LoadPrMgrCfg %s success", prmgrcfg_name));
    return 0;
}

// The file a load of args reads: the one its record names, or the tool
// folder's config.ini.
std::string CfgFileOf(const ParaArgs& args) { return args.cfgfile.empty() ? GetDefaultCfgFile() : args.cfgfile; }

// The file this read is for, or a result code. A load makes the tool
// folder's file, read by default, the top configuration file; a check leaves
// that to its caller.
int ChooseCfgFile(const ParaArgs& args, detail::ReadFor purpose, std::string& path) {
    path = CfgFileOf(args);
    if (args.cfgfile.empty() && purpose == detail::ReadFor::Load) {
        if (int r = SetTopCfgFile(path)) return r;
    }
    if (!SharedDefs::PathExists(path)) {
        return CfgFileNotExist("LoadPara", path);
    }
    if (chk_chinese_forbid() != 0 && find_chinese_bytes(path)) {
        ParaLog().setOn();
        ParaLog().logError(StrFormat("LoadPara failed, cfgfile(%s) contain chinese", path.c_str()));
        return SharedDefs::ChineseCharsErr;
    }
    return 0;
}

int ParseCfgFile(const std::string& path, std::shared_ptr<IniFile>& conf) {
    conf = std::make_shared<IniFile>();
    return detail::ReadCfgFile(path, *conf);
}

int ReadSections(ParaArgs& args, const IniFile& conf, CfgRecords& r) {
    if (int ret = LoadLineSettings(conf, r)) return ret;
    if (int ret = LoadPkgInfo(args, conf, r)) {
        ParaLog().logError(StrFormat("invalid config, LoadPkgInfo fail %d", ret));
        return ret;
    }
    if (int ret = ChkAndLdDefaultMVR(args, conf, r)) {
        ParaLog().logError(StrFormat("invalid config, ChkAndLdDefaultMVR fail %d", ret));
        return ret;
    }
    if (int ret = LoadStorCfg(args, conf, r)) {
        ParaLog().logError(StrFormat("invalid config, LoadStorCfg fail %d", ret));
        return ret;
    }
    LoadSecurity(conf, r);
    if (int ret = LoadImageSections(conf, r)) return ret;
    if (int ret = LoadDetectResetTrace(conf, r)) return ret;
    WarnRiskySettings(r);
    if (int ret = LoadLoaderTiming(conf, r)) return ret;
    if (int ret = LoadVersionsAndBoard(conf, r)) return ret;
    if (int ret = LoadPortFilters(conf, r)) return ret;
    if (int ret = LoadFlex(args, conf, r)) {
        ParaLog().logError(StrFormat("LoadPara fail, LoadFlex error %x", static_cast<unsigned>(ret)));
        return ret;
    }
    LoadPkgFlx(args, conf, r);
    if (int ret = CheckStorageLayout(r)) return ret;
    return CheckSentValues(r);
}

} // namespace

std::mutex& ConfigLoadLock() {
    static std::mutex mu;
    return mu;
}

void DumpPara() {}

namespace detail {

int ReadConfiguration(ParaArgs& args, ReadFor purpose, std::shared_ptr<CfgRecords>& rec) {
    const std::string toolDir = GetPyExeScriptDir();
    if (int r = LoadProductManager(args, toolDir)) return r;

    std::string path;
    if (int r = ChooseCfgFile(args, purpose, path)) return r;
    std::shared_ptr<IniFile> conf;
    if (int r = ParseCfgFile(path, conf)) return r;

    // Only a load keeps the digest: a check must not quiet the load after it.
    std::string curdigest;
    bool renewDigest = false;
    if (purpose == ReadFor::Load) {
        curdigest = ProcessDigestGate().Run(path, &renewDigest);
        ParaLog().log(StrFormat("LoadPara from cfgfile(%s) ", path.c_str()));
    }

    // The read fills records of its own, starting from the last adopted ones;
    // a read that fails here leaves no trace in them.
    std::shared_ptr<CfgRecords> records = NewLoadRecords();
    try {
        if (int r = ReadSections(args, *conf, *records)) return r;
    } catch (const CfgRefusedError&) {
        return SharedDefs::ParameterError; // the read has named section, key and value
    }

    // The digest is a write of this load: renewed once the records tell the
    // files it may not land on, and a refusal there refuses the load.
    if (renewDigest) {
        const ParaArgs named = NamedByRecords(args, path, *records);
        if (!ProcessDigestGate().UpdateNewDigest(curdigest, &named)) return SharedDefs::ParameterError;
    }

    if (purpose == ReadFor::Load) {
        args.curdigest = curdigest;
        args.prev_conf_parsed = args.cur_conf_parsed ? args.cur_conf_parsed : conf;
        args.cur_conf_parsed = conf;
        args.t_conf_diff = std::make_shared<CfgDiffCls>(args.prev_conf_parsed, args.cur_conf_parsed);
        ParaLog().logDebug(StrFormat("Load para curdigest %s", trans(args.curdigest).c_str()));
        DumpPara();
    }
    rec = std::move(records);
    return 0;
}

int CheckAsTheLoad(const std::optional<std::string>& cfgfile, ParaArgs& scratch, std::shared_ptr<CfgRecords>& rec) {
    scratch.cfgfile = cfgfile.value_or("");
    if (!scratch.cfgfile.empty()) return ReadConfiguration(scratch, ReadFor::Check, rec);
    // The default file becomes the top one only once it is accepted; until
    // then it is so for this read alone, whose names resolve as the load's.
    const TopCfgFileOnThisThread asTop(GetDefaultCfgFile());
    return ReadConfiguration(scratch, ReadFor::Check, rec);
}

int LoadParaUnlocked(ParaArgs& args, std::shared_ptr<CfgRecords>& rec, std::string* cfgRead) {
    SharedDefs::TakeConfigRefusal(); // what an earlier load refused is not this one's cause
    if (cfgRead) *cfgRead = CfgFileOf(args);
    ParaLog().logDebug(StrFormat("exe path: %s", GetPyExeScriptDir().c_str()));
    if (int r = CheckLoadStep(args)) return r;
    return ReadConfiguration(args, ReadFor::Load, rec);
}

} // namespace detail

int LoadPara(ParaArgs& args) {
    std::lock_guard<std::mutex> lk(ConfigLoadLock());
    try {
        std::shared_ptr<CfgRecords> rec;
        const int ret = detail::LoadParaUnlocked(args, rec);
        if (ret == 0) AdoptCfgRecords(rec);
        return ret;
    } catch (const std::exception& e) {
        ParaLog().logError(StrFormat("LoadPara except %s", e.what()));
        return SharedDefs::UnknownExceptError;
    }
}

} // namespace SetupArgs
