// The two configuration-generation phases of a package run: product
// selection (which may be masked) and post-extract.
#include "ModLog.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace RebuildShared {

namespace {
// Widens an int64_t to long long so it matches the %llx and %lld conversions in the log formats.
long long L(int64_t v) { return static_cast<long long>(v); }
} // namespace

// Ready only while no phase is current and no phase has finished. The product-selection mask is
// not read here, so a controller that is masked but otherwise untouched still returns 1.
int PkgRgMdSynCtl::ChkRdyForPrSelGenCfg() const {
    if (cur_gen_cfg_phase != none_gen_cfg_phase) return 0;
    return gen_cfg_phase_finish_bitmap == 0 ? 1 : 0;
}

// Ready when the product-selection phase is in progress and finished, or
// masked while no phase has started.
int PkgRgMdSynCtl::ChkRdyForPostGenCfg() const {
    // With the mask clear, the product-selection phase must be current. With it set, no phase may
    // be current; for example, a masked run already in post-extract logs the refusal and returns
    // 0.
    if (!ChkPrSelGenCfgMskInternal()) {
        if (cur_gen_cfg_phase != prod_sel_gen_cfg_phase) return 0;
    } else if (cur_gen_cfg_phase != none_gen_cfg_phase) {
        ModLog().logDebug(StrFormat(
            "ChkRdyForPostGenCfg prod_sel_gen_cfg_phase masked, cur_gen_cfg_phase %llx not valid", L(cur_gen_cfg_phase)));
        return 0;
    }
    // With prod_sel_gen_cfg_phase at 1 this is 1, the bit of every phase up to product selection.
    const int64_t src_chk_bits = (int64_t{1} << prod_sel_gen_cfg_phase) - 1;
    // Masked phases drop out of the check. With mask bitmap 1, ~1 & 255 is 254 and the result is
    // 0, so the final comparison is 0 against 0 and returns 1 whatever has finished.
    const int64_t masked_chk_bits = src_chk_bits & (~gen_cfg_phase_mask_bitmap & 255);
    const int64_t finished_bits_val = gen_cfg_phase_finish_bitmap & masked_chk_bits;
    ModLog().logDebug(StrFormat("ChkRdyForPostGenCfg %llx %llx %llx", L(src_chk_bits), L(masked_chk_bits),
                                L(finished_bits_val)));
    return finished_bits_val == masked_chk_bits ? 1 : 0;
}

// Logs nothing. ChkPrSelGenCfgMasked gives the same answer but first logs the mask bitmap and the
// phase number.
int PkgRgMdSynCtl::ChkPrSelGenCfgMskInternal() const {
    return (gen_cfg_phase_mask_bitmap & PhaseBit(prod_sel_gen_cfg_phase)) ? 1 : 0;
}

int PkgRgMdSynCtl::ChkPrSelGenCfgMasked() const {
    ModLog().logDebug(StrFormat("ChkPrSelGenCfgMasked  mskbit %llx phase bit%llx", L(gen_cfg_phase_mask_bitmap),
                                L(prod_sel_gen_cfg_phase)));
    return ChkPrSelGenCfgMskInternal();
}

// Setting the bit again leaves the bitmap unchanged, so 1 stays 1.
void PkgRgMdSynCtl::SetPrSelGenCfgMasked() {
    const int64_t bitmap_org = gen_cfg_phase_mask_bitmap;
    gen_cfg_phase_mask_bitmap |= PhaseBit(prod_sel_gen_cfg_phase);
    ModLog().logDebug(StrFormat("SetPrSelGenCfgMasked  %llx %llx", L(bitmap_org), L(gen_cfg_phase_mask_bitmap)));
}

void PkgRgMdSynCtl::ClrPrSelGenCfgMask() {
    const int64_t mask_bit = PhaseBit(prod_sel_gen_cfg_phase);
    // When the bit is set, clearing it also keeps only the low eight bits of the bitmap. When it
    // is not set, nothing changes.
    if (gen_cfg_phase_mask_bitmap & mask_bit) gen_cfg_phase_mask_bitmap &= ~mask_bit & 255;
}

// Sets the phase without any check; readiness is judged only by ChkRdyForPrSelGenCfg and
// ChkRdyForPostGenCfg, which read this field.
void PkgRgMdSynCtl::SetPrSelGenCfgPhase() {
    cur_gen_cfg_phase = prod_sel_gen_cfg_phase;
    ModLog().logDebug(StrFormat("SetPrSelGenCfgPhase %lld", L(cur_gen_cfg_phase)));
}

void PkgRgMdSynCtl::SetPostGenCfgPhase() {
    cur_gen_cfg_phase = post_ext_gen_cfg_phase;
    ModLog().logDebug(StrFormat("SetPostGenCfgPhase %lld", L(cur_gen_cfg_phase)));
}

// Finishing ORs the phase's bit into the finish bitmap and leaves cur_gen_cfg_phase as it is, so
// the phase stays current until another setter runs.
void PkgRgMdSynCtl::FinPrSelGenCfgPhase() {
    gen_cfg_phase_finish_bitmap |= PhaseBit(prod_sel_gen_cfg_phase);
    ModLog().logDebug(StrFormat("FinPrSelGenCfgPhase %lld", L(gen_cfg_phase_finish_bitmap)));
}

void PkgRgMdSynCtl::FinPostGenCfgPhase() {
    gen_cfg_phase_finish_bitmap |= PhaseBit(post_ext_gen_cfg_phase);
    ModLog().logDebug(StrFormat("FinPostGenCfgPhase %lld", L(gen_cfg_phase_finish_bitmap)));
}

// True only while post-extract is current; finishing that phase does not change the answer.
int PkgRgMdSynCtl::ChkPostGenCfgPhase() const {
    ModLog().logDebug(StrFormat("ChkPostGenCfgPhase %lld", L(cur_gen_cfg_phase)));
    return cur_gen_cfg_phase == post_ext_gen_cfg_phase ? 1 : 0;
}

} // namespace RebuildShared
