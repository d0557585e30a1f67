#pragma once
// The load-step record `LdCallParaClass` carried by every loaded parameter
// record as args.tLdCallPara. It tells the configuration load on whose behalf
// it runs (the system's own internal-empty load, or a package-to-image run)
// and in which step, counts the loads of each step and carries two marks
// between loads. It sits here, below every component, because both the
// configuration load and the main component read and set it.
//
// The record has no lock: loads that count in it run one at a time.
#include <functional>
#include <string>

#include "SharedDefs/StrFormat.h"

namespace SharedDefs {

class LdCallParaClass {
public:
    static constexpr int invalid_para = 0;
    static constexpr int internal_empty_ass_para = 1;
    static constexpr int pkg2img_calling_ass_para = 2;
    static constexpr int update_real_chipinfo_ass_para = 3;
    static constexpr int p2iload_invalid_step = 0;
    static constexpr int p2iload_prepare_step = 1;
    static constexpr int p2iload_prsel_gen_step = 2;
    static constexpr int p2iload_pkgregen_step = 3;

    // Where the record's own lines go (info when isError is false). The main
    // component points it at its logger; unset, the lines are dropped.
    using LineSink = std::function<void(bool isError, const std::string& line)>;
    static LineSink& Sink() {
        static LineSink sink;
        return sink;
    }

    int cur_assigned_para = invalid_para;
    int p2iload_cur_step = p2iload_invalid_step;
    int p2iload_prepstep_hitcnt = 0;
    int p2iload_prselgen_hitcnt = 0;
    int p2iload_pkgregen_hitcnt = 0;
    int p2iload_prepstep_hiterr = 0;
    int p2iload_prselgen_hiterr = 0;
    int p2iload_pkgregen_hiterr = 0;
    int p2iload_prsel_load_chged = 0;
    int p2iload_prep_log_pend = 0;

    void __reset__() { *this = LdCallParaClass(); }

    int ChkParaAssValid() const {
        return cur_assigned_para == internal_empty_ass_para || cur_assigned_para == pkg2img_calling_ass_para;
    }

    // Counts one load in the current step: 1 lets the load go ahead.
    int TestAndSetP2ILdStat() {
        if (cur_assigned_para == internal_empty_ass_para) return 1;
        Line(false, " TestAndSetP2ILdStat Entry");
        switch (p2iload_cur_step) {
        case p2iload_prepare_step:
            if (++p2iload_prepstep_hitcnt == 1) return 1;
            p2iload_prepstep_hiterr = 1;
            Line(true, " TestAndSetP2ILdStat prepare_step err");
            return 1;
        case p2iload_prsel_gen_step:
            if (++p2iload_prselgen_hitcnt == 1) return 1;
            p2iload_prselgen_hiterr = 1;
            Line(true, " TestAndSetP2ILdStat prsel_gen_step err");
            return 0;
        case p2iload_pkgregen_step:
            if (++p2iload_pkgregen_hitcnt == 1) return 1;
            p2iload_pkgregen_hiterr = 1;
            Line(true, " TestAndSetP2ILdStat pkgregen_step err");
            return 0;
        default:
            Line(true, StrFormat(" TestAndSetP2ILdStat p2iload_cur_step %d err", p2iload_cur_step));
            return 0;
        }
    }

    void SetP2ICallAssPara() { cur_assigned_para = pkg2img_calling_ass_para; }
    void SetInterEmptyAssPara() { cur_assigned_para = internal_empty_ass_para; }
    void SetP2IPrepLdStep() { p2iload_cur_step = p2iload_prepare_step; }
    void SetP2IPrSelGenLdStep() { p2iload_cur_step = p2iload_prsel_gen_step; }
    void SetP2IPkgRgLdStep() { p2iload_cur_step = p2iload_pkgregen_step; }
    void SetP2ILdPrepLogPend() { p2iload_prep_log_pend = 1; }
    void ClrP2ILdPrepLogPend() { p2iload_prep_log_pend = 0; }
    int ChkP2IPrepLdStep() const { return InStep(p2iload_prepare_step); }
    int ChkP2IPrSelGenLdStep() const { return InStep(p2iload_prsel_gen_step); }
    int ChkP2IPkgRgLdStep() const { return InStep(p2iload_pkgregen_step); }
    int ChkP2ILdPrepLogPend() const { return p2iload_prep_log_pend; }
    int ChkP2IPrSelLoadChged() const { return p2iload_prsel_load_chged; }
    void SetP2IPrSelLoadChged() { p2iload_prsel_load_chged = 1; }
    void ClrP2IPrSelLoadChged() { p2iload_prsel_load_chged = 0; }

private:
    int InStep(int step) const {
        return cur_assigned_para == pkg2img_calling_ass_para && p2iload_cur_step == step;
    }
    static void Line(bool isError, const std::string& line) {
        if (Sink()) Sink()(isError, line);
    }
};

} // namespace SharedDefs
