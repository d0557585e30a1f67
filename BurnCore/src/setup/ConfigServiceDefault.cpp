// The configuration service that forwards to SetupArgs.
#include "setup/ConfigServiceDefault.h"

#include "setup/RegenCtlBridge.h"
#include "setup/Utilities.h"
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SetupArgs/PreLoadPara.h"
#include "SetupArgs/RegenCfg.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/ErrorCodes.h"

namespace BurnCore {

namespace {

// Each call goes to the SetupArgs function of the same role, and the flex records a parameter
// record holds are turned into FlexSection values; the service keeps no state of its own.
class SetupArgsService : public ConfigService {
public:
    std::string GetTopCfgFile() override { return SetupArgs::GetTopCfgFile().value_or(""); }

    int SetTopCfgFile(const std::optional<std::string>& cfgfile) override { return SetupArgs::SetTopCfgFile(cfgfile); }

    int LoadParaToArgs(SharedDefs::ParaArgs& args, std::string& cfgRead) override {
        return SetupArgs::LoadParaToArgs(args, &cfgRead);
    }

    // The pre-loaded values land in a local and are dropped, so only the return code reaches the
    // caller.
    int PreLoadConstPara(const std::string& cfgfile) override {
        SetupArgs::TPreLoadPara values;
        return SetupArgs::PreLoadConstPara(cfgfile, values);
    }

    // ctl keeps the control object alive for the whole regeneration, and SetupArgs gets only a raw
    // pointer to it.
    int RegenCfgFile(SharedDefs::ParaArgs& args) override {
        const auto ctl = RegenCtlOf(args);
        return SetupArgs::RegenCfgFile(args, ctl.get());
    }

    void ApplyFlashLayout(const SharedDefs::ParaArgs& args) override { SetupArgs::ApplyFlashLayout(args); }

    // The processing runs first, then the flag and the line set it left are read; a missing line
    // set leaves linechg empty, and a throw from the processing propagates.
    ConfDiffResult ConfDiffProc(const SharedDefs::ParaArgs& args) override {
        auto& diff = *args.t_conf_diff;
        diff.ConfDiffProc();
        ConfDiffResult out;
        out.unmatch = diff.GetConfUnmatchFlag();
        if (const auto set = diff.GetLineChgInfoSet()) out.linechg = *set;
        return out;
    }

    void CopyConfigRecords(SharedDefs::ParaArgs& args) override { SetupArgs::CopyConfigRecords(args); }

    std::optional<std::string> AutoTerminateList(const SharedDefs::ParaArgs& args) override {
        if (!args.tTransPara) return std::nullopt;
        return args.tTransPara->AutoTerminateList;
    }

    // Null entries are passed over. A section with choose_path_by_chipid 1 gets its choice filled
    // and keeps valid false, because the build does not test it; any other value (0, 2, ...) gets
    // valid from the record's own test and an empty choice.
    std::vector<FlexSection> FlexSections(const SharedDefs::ParaArgs& args) override {
        std::vector<FlexSection> out;
        if (!args.flexlist) return out;
        for (const auto& f : *args.flexlist) {
            if (!f) continue;
            FlexSection s = Common(*f);
            s.choose_path_by_chipid = f->choose_path_by_chipid;
            if (s.choose_path_by_chipid == 1) s.choice.SyncInfoFrFlexFile(*f);
            else s.valid = f->valid() != 0;
            out.push_back(std::move(s));
        }
        return out;
    }

    // Package flex sections never take a chip-id choice: choose_path_by_chipid stays 0 and choice
    // stays empty.
    std::vector<FlexSection> PkgFlxSections(const SharedDefs::ParaArgs& args) override {
        std::vector<FlexSection> out;
        if (!args.pkgflx_list) return out;
        for (const auto& f : *args.pkgflx_list) {
            if (!f) continue;
            FlexSection s = Common(*f);
            s.valid = f->valid() != 0;
            out.push_back(std::move(s));
        }
        return out;
    }

private:
    // Both record kinds carry these fields; a missing filepath becomes "" and burnaddr goes
    // through BurnAddrWord.
    template <class Rec>
    static FlexSection Common(const Rec& f) {
        FlexSection s;
        s.flexname = f.flexname;
        s.filepath = f.filepath.value_or("");
        s.bindtype = f.bindtype;
        s.burnaddr = BurnAddrWord(f.burnaddr);
        s.opt_storage_type_str = f.opt_storage_type_str;
        return s;
    }
};

} // namespace

std::shared_ptr<ConfigService> MakeDefaultConfigService() { return std::make_shared<SetupArgsService>(); }

} // namespace BurnCore
