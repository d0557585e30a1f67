// The steps of a package run: step changes, marks and availability.
#include "ModLog.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/StrFormat.h"

namespace RebuildShared {

// Leaves the dump-needed step count untouched, and resets pkg_rgcfginfo's contents while keeping
// the same object.
void PkgRgMdSynCtl::reset() {
    pkg_rgcfginfo.reset();
    cur_gen_cfg_phase = none_gen_cfg_phase;
    gen_cfg_phase_finish_bitmap = 0;
    gen_cfg_phase_mask_bitmap = 0;
    prod_sel_cfg_updated_flag = 0;
    regen_cfg_updated_flag = 0;
    carg_sync_mode = -1;
    drmd_roll_cond_hit = 0;
    step_prev = 0;
    step_cur = 0;
    step_suc_bitmap = 0;
    step_fail_bitmap = 0;
}

// Setting the same step twice makes step_prev equal step_cur, which blocks Avail for that step.
void PkgRgMdSynCtl::SetCurStepVal(int64_t step_val) {
    step_prev = step_cur;
    step_cur = step_val;
}

int PkgRgMdSynCtl::Avail(int64_t step) const {
    if (!IsPrev(step - 1)) return 0;
    // Requires an exact match: step 3 needs step_prev 2 and bitmap 0x03, and an extra bit such as
    // 0x83 fails. Failure marks are not read.
    return step_suc_bitmap == StepBit(step) - 1 ? 1 : 0;
}

void PkgRgMdSynCtl::MarkSuc(int64_t step, const char* name) {
    step_suc_bitmap |= StepBit(step);
    ModLog().log(SharedDefs::StrFormat("Step%lld, %s", static_cast<long long>(step), name));
}

void PkgRgMdSynCtl::MarkFail(int64_t step, const char* name) {
    step_fail_bitmap |= StepBit(step);
    ModLog().log(SharedDefs::StrFormat("Step%lld, %s", static_cast<long long>(step), name));
}

} // namespace RebuildShared
