#pragma once
// A package run's step controller as a host holds it for the extraction
// step: the product-selection steps before it marked done. It lies beside the
// host program, which builds against an installed tool folder alone; the
// tests take it from here too.
#include <memory>

#include "RebuildShared/PkgRgMdSynCtl.h"

namespace HostSteps {

inline std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ExtractionStep() {
    auto ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
    ctl->SetCurStepVal(ctl->step_product_sel_gen);
    ctl->SetPrSelGenSuc();
    ctl->SetCurStepVal(ctl->step_product_sel_load);
    ctl->SetPrSelLoadSuc();
    ctl->SetCurStepVal(ctl->step_prextract);
    return ctl;
}

} // namespace HostSteps
