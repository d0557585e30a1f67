#pragma once
// The bookkeeping that the per-item target checks (package flex files in
// draw and regeneration mode, the package's data images) share: the item's
// loaded state, its target's check, the bitmap of passed items and the
// verdict, each with the check's own name in its lines.
#include <cstdint>
#include <string>

#include "BundleWarden/CBundleWarden.h"

namespace BundleWarden {

class ChkTally {
public:
    // op names the check in log lines, kind the items in check texts
    // ("PkgFlx", "MVRGD").
    ChkTally(CBundleWarden& bw, const char* op, const char* kind) : bw_(bw), op_(op), kind_(kind) {}

    // false, after the lines of an item that is not loaded.
    bool Loaded(const CPkgImageItem& item, int64_t idx);
    // Checks the item's target; false after the lines of a failure. On
    // success the item counts as passed.
    bool Verified(const SharedDefs::ParaArgs& args, const CPkgImageItem& item, int64_t idx, const std::string& target);
    // 0, with the text "Check  <summary> bitmap 0x<bits> Success.", when
    // expected items passed; else "<op> passed  <n> in total <total>" and
    // FileCheckErr.
    int Verdict(int64_t expected, int64_t total, const char* summary);
    std::string SummaryText(const char* summary) const;

private:
    CBundleWarden& bw_;
    const char* op_;
    const char* kind_;
    uint64_t bits_ = 0;
    int64_t passed_ = 0;
};

} // namespace BundleWarden
