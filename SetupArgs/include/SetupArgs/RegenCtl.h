#pragma once
// What configuration generation uses of the host's package step controller
// and of the regeneration configuration items the controller carries. The
// controller belongs to a component above this one, so generation sees it
// only through this interface; the caller hands in an object that forwards
// to the parameter record's controller, or none when the record has none.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SetupArgs {

// One item section: key to value text, in the order package control appended them.
using RegenItems = std::vector<std::pair<std::string, std::string>>;
// Section name to the keys to back up, in order.
using BkupRestoreDict = std::vector<std::pair<std::string, std::vector<std::string>>>;

class RegenCtl {
public:
    virtual ~RegenCtl() = default;

    // Configuration-generation phases: 1 when that phase is the current one.
    virtual int ChkPrSelGenCfgPhase() = 0;
    virtual int ChkPostGenCfgPhase() = 0;
    // Marks the phase finished; the current phase stays.
    virtual void FinPrSelGenCfgPhase() = 0;
    virtual void FinPostGenCfgPhase() = 0;
    virtual int64_t GetCurStep() = 0;
    virtual int64_t GetPostExtStepVal() = 0;
    // -1 unset, 0 draw mode, 1 regeneration mode.
    virtual int64_t GetCargSyncMode() = 0;
    virtual int64_t GetDrMdRollCondHit() = 0;
    // Whether a generation rewrote the top configuration file (read by the host).
    virtual void SetPrSelCfgUpdFlag(int64_t val) = 0;
    virtual void SetRegenCfgUpdFlag(int64_t val) = 0;

    // The regeneration configuration items (pkg_rgcfginfo).
    virtual std::vector<std::string> GetCfgKeys() = 0;
    // No value when the item section is absent.
    virtual std::optional<RegenItems> GetSectionItems(const std::string& section) = 0;
    virtual void SetCfgChged() = 0;
    virtual int GetCfgChgVal() = 0;
    virtual BkupRestoreDict GetBkupRestoreDict() = 0;
};

} // namespace SetupArgs
