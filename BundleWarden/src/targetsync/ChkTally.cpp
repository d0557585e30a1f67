/*
 * Keeps a tally of per-image target checks. Loaded and Verified each log an error and append a
 * result line on failure. Verified also sets bit idx in a bitmap and counts the pass. Verdict
 * compares the pass count with the expected count and appends the bitmap summary only when they
 * are equal.
 */
#include "ChkTally.h"

#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

bool ChkTally::Loaded(const CPkgImageItem& item, int64_t idx) {
    if (item.valid == 1) return true;
    const auto i = static_cast<long long>(idx);
    ModLog().logError(StrFormat("%s %lld valid stat not match", op_, i));
    bw_.AppendChkRstTgtBins(StrFormat("Check %s fail, %lld stat not valid", kind_, i));
    return false;
}

bool ChkTally::Verified(const SharedDefs::ParaArgs& args, const CPkgImageItem& item, int64_t idx,
                        const std::string& target) {
    if (bw_.PkgChkOneTgtBin(args, item, target) != 0) {
        const auto i = static_cast<long long>(idx);
        ModLog().logError(StrFormat("%s  idx %lld, %s fail", op_, i, target.c_str()));
        bw_.AppendChkRstTgtBins(StrFormat("Check %s fail, %lld, %s", kind_, i, target.c_str()));
        return false;
    }
    // idx must be below 64 for this shift: idx 3 gives bit 0x8.
    bits_ |= uint64_t{1} << idx;
    ++passed_;
    return true;
}

std::string ChkTally::SummaryText(const char* summary) const {
    return StrFormat("Check  %s bitmap 0x%llx Success.", summary, static_cast<unsigned long long>(bits_));
}

int ChkTally::Verdict(int64_t expected, int64_t total, const char* summary) {
    // Only passed_ is compared; total appears in the log line alone.
    if (passed_ != expected) {
        ModLog().logError(StrFormat("%s passed  %lld in total %lld", op_, static_cast<long long>(passed_),
                                    static_cast<long long>(total)));
        return SharedDefs::FileCheckErr;
    }
    bw_.AppendChkRstTgtBins(SummaryText(summary));
    return 0;
}

} // namespace BundleWarden
