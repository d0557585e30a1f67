// The configuration service that forwards to SetupArgs.
#include "ConfigServiceDefault.h"

#include "BurnCore/Utilities.h"
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/LineConfig.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SetupArgs/PreLoadPara.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/ErrorCodes.h"

namespace BurnCore {

namespace {

// Replaces the pointer with one to a fresh copy of its object, so that later changes made through
// p do not reach the other holders of the old object; a null pointer stays null.
template <class T>
void Deepen(std::shared_ptr<T>& p) {
    if (p) p = std::make_shared<T>(*p);
}

// Gives the list a new vector and a new copy of each element, keeping null elements null and in
// place, so the length and order stay the same; a null list stays null.
template <class E>
void DeepenList(std::shared_ptr<std::vector<std::shared_ptr<E>>>& list) {
    if (!list) return;
    auto out = std::make_shared<std::vector<std::shared_ptr<E>>>();
    out->reserve(list->size());
    for (const auto& e : *list) out->push_back(e ? std::make_shared<E>(*e) : nullptr);
    list = std::move(out);
}

// Keeps the low 32 bits of the value, and an absent value gives 0: for example 0x100002000 becomes
// 0x2000.
std::uint32_t Addr(const std::optional<std::int64_t>& v) { return static_cast<std::uint32_t>(v.value_or(0)); }
std::uint32_t Addr(std::int64_t v) { return static_cast<std::uint32_t>(v); }

class SetupArgsService : public ConfigService {
public:
    // While no top configuration file is set, the answer is an empty string.
    std::string GetTopCfgFile() override { return SetupArgs::GetTopCfgFile().value_or(""); }

    int SetTopCfgFile(const std::optional<std::string>& cfgfile) override { return SetupArgs::SetTopCfgFile(cfgfile); }

    int LoadParaToArgs(SharedDefs::ParaArgs& args) override { return SetupArgs::LoadParaToArgs(args); }

    // The preloaded values are thrown away; the caller gets only the result code.
    int PreLoadConstPara(const std::string& cfgfile) override {
        SetupArgs::TPreLoadPara values;
        return SetupArgs::PreLoadConstPara(cfgfile, values);
    }

    // Seam: forward to the configuration regeneration once it is built.
    int RegenCfgFile(SharedDefs::ParaArgs&) override {
        Log().logError("RegenCfgFile: the configuration regeneration is not part of this build");
        return SharedDefs::UnknownExceptError;
    }

    void ApplyFlashLayout(const SharedDefs::ParaArgs& args) override { SetupArgs::ApplyFlashLayout(args); }

    // Dereferences args.t_conf_diff without a check, so the record must carry a diff. The
    // line-change set is copied only when the diff has one; otherwise linechg stays empty.
    ConfDiffResult ConfDiffProc(const SharedDefs::ParaArgs& args) override {
        auto& diff = *args.t_conf_diff;
        diff.ConfDiffProc();
        ConfDiffResult out;
        out.unmatch = diff.GetConfUnmatchFlag();
        if (const auto set = diff.GetLineChgInfoSet()) out.linechg = *set;
        return out;
    }

    // Afterwards, changes made through these fields of args no longer reach the records that args
    // shared with the record it was copied from.
    void DeepenCopy(SharedDefs::ParaArgs& args) override {
        Deepen(args.lineconfig);
        Deepen(args.filter_explicitcom_list);
        Deepen(args.pkg_extract_para_list);
        DeepenList(args.flexlist);
        DeepenList(args.pkgflx_list);
        Deepen(args.t_conf_diff);
        Deepen(args.tTransPara);
        // The parses and product frames are immutable; the host's objects and
        // the port objects stay shared.
    }

    std::shared_ptr<SharedDefs::TransParaClass> CopyTransPara(const SharedDefs::TransParaClass& tree) override {
        return std::make_shared<SharedDefs::TransParaClass>(tree);
    }

    // No value when args carries no run parameters.
    std::optional<std::string> AutoTerminateList(const SharedDefs::ParaArgs& args) override {
        if (!args.tTransPara) return std::nullopt;
        return args.tTransPara->AutoTerminateList;
    }

    // Gives one section per non-null flex record, in list order. A record with
    // choose_path_by_chipid 1 fills its chip-id choice from the record and leaves valid at its
    // default. Any other record takes valid from the record.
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

    // Package flex records are never chosen by chip id, so valid always comes from the record.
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
    // Fills the fields that both record kinds share. A missing filepath becomes an empty string,
    // and burnaddr is cut to 32 bits through Addr.
    template <class Rec>
    static FlexSection Common(const Rec& f) {
        FlexSection s;
        s.flexname = f.flexname;
        s.filepath = f.filepath.value_or("");
        s.bindtype = f.bindtype;
        s.burnaddr = Addr(f.burnaddr);
        s.opt_storage_type_str = f.opt_storage_type_str;
        return s;
    }
};

} // namespace

// Each call makes a new service object.
std::shared_ptr<ConfigService> MakeDefaultConfigService() { return std::make_shared<SetupArgsService>(); }

} // namespace BurnCore
