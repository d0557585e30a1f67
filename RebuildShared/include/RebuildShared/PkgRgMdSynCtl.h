#pragma once
// The package step controller: how far one package run has got. The host
// creates it, makes each step current before the package command that carries
// it out and keeps it between commands; the command's parameter record refers
// to the host's own object (args.tRgMdSynCtl). The controller only records:
// the current and previous step, a success and a failure bit per step, the
// dump-need count, the two configuration-generation phases, the run flags and
// the configuration items that package control collects.
//
// A step is available only right after its predecessor, with every earlier
// step and no later one marked successful, so no step can be skipped.
//
// No lock: the package commands and configuration regeneration that use a
// controller run one at a time under the global lock.
#include <cstdint>

#include "RebuildShared/PkgRgCfgInfo.h"

namespace RebuildShared {

class PkgRgMdSynCtl {
public:
    PkgRgMdSynCtl() = default;

    // Back to a new controller's run state; keeps the same pkg_rgcfginfo
    // (emptied) and the dump-need count.
    void reset();

    // Configuration-generation phases and run flags.
    int ChkRdyForPrSelGenCfg() const;
    int ChkRdyForPostGenCfg() const;
    int ChkPrSelGenCfgMskInternal() const;
    int ChkPrSelGenCfgMasked() const;
    void SetPrSelGenCfgMasked();
    void ClrPrSelGenCfgMask();
    void SetPrSelGenCfgPhase();
    void SetPostGenCfgPhase();
    void FinPrSelGenCfgPhase();
    void FinPostGenCfgPhase();
    int ChkPrSelGenCfgPhase() const { return cur_gen_cfg_phase == prod_sel_gen_cfg_phase ? 1 : 0; }
    int ChkPostGenCfgPhase() const;
    int64_t GetPrSelCfgUpdFlag() const { return prod_sel_cfg_updated_flag; }
    void SetPrSelCfgUpdFlag(int64_t val) { prod_sel_cfg_updated_flag = val; }
    int64_t GetRegenCfgUpdFlag() const { return regen_cfg_updated_flag; }
    void SetRegenCfgUpdFlag(int64_t val) { regen_cfg_updated_flag = val; }
    int64_t GetCargSyncMode() const { return carg_sync_mode; }
    void SetCargSyncMode(int64_t val) { carg_sync_mode = val; }
    int64_t GetDrMdRollCondHit() const { return drmd_roll_cond_hit; }
    void SetDrMdRollCondHit(int64_t val) { drmd_roll_cond_hit = val; }

    // Step values.
    int64_t GetCurStep() const { return step_cur; }
    int64_t GetFirstStepVal() const { return step_product_sel_gen; }
    int64_t GetPreExtStepVal() const { return step_prextract; }
    int64_t GetPostExtStepVal() const { return step_postextract; }
    int64_t GetLastStepVal() const { return step_dumprec; }

    // Step change: the current step becomes the previous one.
    void SetCurStepVal(int64_t step_val);
    void SetCurPostExtStep() { SetCurStepVal(step_postextract); }
    void SetCurRegenStep() { SetCurStepVal(step_regen); }
    void SetCurReloadStep() { SetCurStepVal(step_reload); }
    void SetCurTgtSynStep() { SetCurStepVal(step_tgtsyn); }
    void SetCurDumpRecStep() { SetCurStepVal(step_dumprec); }

    int ChkCurStepPrSelGen() const { return IsCur(step_product_sel_gen); }
    int ChkCurStepPrSelLoad() const { return IsCur(step_product_sel_load); }
    int ChkCurStepPreExt() const { return IsCur(step_prextract); }
    int ChkCurStepPostExt() const { return IsCur(step_postextract); }
    int ChkCurStepRegen() const { return IsCur(step_regen); }
    int ChkCurStepReload() const { return IsCur(step_reload); }
    int ChkCurStepTgtSyn() const { return IsCur(step_tgtsyn); }
    int ChkCurStepDumpRec() const { return IsCur(step_dumprec); }
    int ChkPrevStepIdle() const { return IsPrev(step_idle); }
    int ChkPrevStepPrSelGen() const { return IsPrev(step_product_sel_gen); }
    int ChkPrevStepPrSelLoad() const { return IsPrev(step_product_sel_load); }
    int ChkPrevStepPreExt() const { return IsPrev(step_prextract); }
    int ChkPrevStepPostExt() const { return IsPrev(step_postextract); }
    int ChkPrevStepRegen() const { return IsPrev(step_regen); }
    int ChkPrevStepReload() const { return IsPrev(step_reload); }
    int ChkPrevStepTgtSyn() const { return IsPrev(step_tgtsyn); }

    // Marks: each sets the step's bit and logs "Step<n>, <operation>".
    int64_t GetSucBitMap() const { return step_suc_bitmap; }
    int64_t GetFailBitMap() const { return step_fail_bitmap; }
    void SetPrSelGenSuc() { MarkSuc(step_product_sel_gen, "SetPrSelGenSuc"); }
    void SetPrSelGenFail() { MarkFail(step_product_sel_gen, "SetPrSelGenFail"); }
    void SetPrSelLoadSuc() { MarkSuc(step_product_sel_load, "SetPrSelLoadSuc"); }
    void SetPrSelLoadFail() { MarkFail(step_product_sel_load, "SetPrSelLoadFail"); }
    int ChkPreExtSuc() const { return (step_suc_bitmap & StepBit(step_prextract)) ? 1 : 0; }
    void SetPreExtSuc() { MarkSuc(step_prextract, "SetPreExtSuc"); }
    void SetPreExtFail() { MarkFail(step_prextract, "SetPreExtFail"); }
    void SetPostExtSuc() { MarkSuc(step_postextract, "SetPostExtSuc"); }
    void SetPostExtFail() { MarkFail(step_postextract, "SetPostExtFail"); }
    void SetRegenSuc() { MarkSuc(step_regen, "SetRegenSuc"); }
    void SetRegenFail() { MarkFail(step_regen, "SetRegenFail"); }
    void SetReloadSuc() { MarkSuc(step_reload, "SetReloadSuc"); }
    void SetReloadFail() { MarkFail(step_reload, "SetReloadFail"); }
    void SetTgtSynSuc() { MarkSuc(step_tgtsyn, "SetTgtSynSuc"); }
    void SetTgtSynFail() { MarkFail(step_tgtsyn, "SetTgtSynFail"); }
    void SetDumpRecSuc() { MarkSuc(step_dumprec, "SetDumpRecSuc"); }
    void SetDumpRecFail() { MarkFail(step_dumprec, "SetDumpRecFail"); }

    // Availability: 1 when the step may be carried out now.
    int ChkPrSelGenAvail() const { return Avail(step_product_sel_gen); }
    int ChkPrSelLoadAvail() const { return Avail(step_product_sel_load); }
    int ChkPreExtAvail() const { return Avail(step_prextract); }
    int ChkPostExtAvail() const { return Avail(step_postextract); }
    int ChkRegenAvail() const { return Avail(step_regen); }
    int ChkReloadAvail() const { return Avail(step_reload); }
    int ChkTgtSynAvail() const { return Avail(step_tgtsyn); }
    int ChkDumpRecAvail() const { return Avail(step_dumprec); }

    // Steps of the current run whose work leaves the sync record to be written.
    void ResetDumpNeedStepsCnt() { dump_need_steps_cnt = 0; }
    void IncDumpNeedStepsCnt() { ++dump_need_steps_cnt; }
    int64_t GetDumpNeedStepsCnt() const { return dump_need_steps_cnt; }

    // Fixed step values, in run order.
    const int64_t step_idle = 0;
    const int64_t step_product_sel_gen = 1;
    const int64_t step_product_sel_load = 2;
    const int64_t step_prextract = 3;
    const int64_t step_postextract = 4;
    const int64_t step_regen = 5;
    const int64_t step_reload = 6;
    const int64_t step_tgtsyn = 7;
    const int64_t step_dumprec = 8;
    // Fixed phase values.
    const int64_t none_gen_cfg_phase = 0;
    const int64_t prod_sel_gen_cfg_phase = 1;
    const int64_t post_ext_gen_cfg_phase = 2;

    int64_t cur_gen_cfg_phase = 0;
    int64_t gen_cfg_phase_finish_bitmap = 0; // bit p-1: phase p finished
    int64_t gen_cfg_phase_mask_bitmap = 0;   // bit p-1: phase p will not run
    int64_t prod_sel_cfg_updated_flag = 0;
    int64_t regen_cfg_updated_flag = 0;
    int64_t carg_sync_mode = -1; // -1 unset, else the package's sync mode
    int64_t drmd_roll_cond_hit = 0;
    int64_t step_cur = 0;
    int64_t step_prev = 0;
    int64_t step_suc_bitmap = 0;  // bit n-1: step n marked successful
    int64_t step_fail_bitmap = 0; // bit n-1: step n marked failed
    PkgRgCfgInfo pkg_rgcfginfo;
    int64_t dump_need_steps_cnt = 0;

private:
    static int64_t StepBit(int64_t step) { return int64_t{1} << (step - 1); }
    static int64_t PhaseBit(int64_t phase) { return int64_t{1} << (phase - 1); }
    int IsCur(int64_t step) const { return step_cur == step ? 1 : 0; }
    int IsPrev(int64_t step) const { return step_prev == step ? 1 : 0; }
    int Avail(int64_t step) const;
    void MarkSuc(int64_t step, const char* name);
    void MarkFail(int64_t step, const char* name);
};

} // namespace RebuildShared
