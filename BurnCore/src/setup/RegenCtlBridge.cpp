/*
 * Adapts the host's package step controller to the SetupArgs::RegenCtl interface that
 * configuration generation calls. Bridge forwards each phase, step and flag call to the controller
 * unchanged. The configuration-info calls go through the controller's pkg_rgcfginfo member and are
 * converted into SetupArgs container types. Bridge shares ownership of the host object, so the
 * controller stays alive as long as any bridge made from it. RegenCtlOf builds a new bridge on
 * each call.
 */
#include "setup/RegenCtlBridge.h"

#include "RebuildShared/PkgRgMdSynCtl.h"

namespace BurnCore {

namespace {

class Bridge : public SetupArgs::RegenCtl {
public:
    explicit Bridge(std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl) : ctl_(std::move(ctl)) {}

    int ChkPrSelGenCfgPhase() override { return ctl_->ChkPrSelGenCfgPhase(); }
    int ChkPostGenCfgPhase() override { return ctl_->ChkPostGenCfgPhase(); }
    void FinPrSelGenCfgPhase() override { ctl_->FinPrSelGenCfgPhase(); }
    void FinPostGenCfgPhase() override { ctl_->FinPostGenCfgPhase(); }
    int64_t GetCurStep() override { return ctl_->GetCurStep(); }
    int64_t GetPostExtStepVal() override { return ctl_->GetPostExtStepVal(); }
    int64_t GetCargSyncMode() override { return ctl_->GetCargSyncMode(); }
    int64_t GetDrMdRollCondHit() override { return ctl_->GetDrMdRollCondHit(); }
    void SetPrSelCfgUpdFlag(int64_t val) override { ctl_->SetPrSelCfgUpdFlag(val); }
    void SetRegenCfgUpdFlag(int64_t val) override { ctl_->SetRegenCfgUpdFlag(val); }

    // Copies each key into a new vector, so the caller never holds the host's own container.
    std::vector<std::string> GetCfgKeys() override {
        std::vector<std::string> out;
        for (const std::string& s : ctl_->pkg_rgcfginfo.GetCfgKeys()) out.push_back(s);
        return out;
    }
    // A section the host does not know gives nullopt; a known section with no items gives an empty
    // RegenItems.
    std::optional<SetupArgs::RegenItems> GetSectionItems(const std::string& section) override {
        const auto keys = ctl_->pkg_rgcfginfo.GetSectionItems(section);
        if (!keys) return std::nullopt;
        return SetupArgs::RegenItems(keys->begin(), keys->end());
    }
    void SetCfgChged() override { ctl_->pkg_rgcfginfo.SetCfgChged(); }
    // The host's value is narrowed to int with a static_cast.
    int GetCfgChgVal() override { return static_cast<int>(ctl_->pkg_rgcfginfo.GetCfgChgVal()); }
    SetupArgs::BkupRestoreDict GetBkupRestoreDict() override {
        SetupArgs::BkupRestoreDict out;
        // Each section's key pair becomes one entry: the section, then a two-element list {first,
        // second}. Entries keep the host dictionary's iteration order.
        for (const auto& [section, keys] : ctl_->pkg_rgcfginfo.GetBkupRestoreDict())
            out.push_back({section, {keys.first, keys.second}});
        return out;
    }

private:
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl_;
};

} // namespace

// Checking for null first means a Bridge is only built around a non-null controller, so its
// forwarding calls always have a controller to dereference.
std::unique_ptr<SetupArgs::RegenCtl> RegenCtlOf(const SharedDefs::ParaArgs& args) {
    if (!args.tRgMdSynCtl) return nullptr;
    return std::make_unique<Bridge>(args.tRgMdSynCtl);
}

} // namespace BurnCore
