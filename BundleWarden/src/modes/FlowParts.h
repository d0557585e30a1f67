#pragma once
// What the package steps share: the step controller of the run, the two
// checks every step entry makes first, and the choice of one sub-step by the
// controller's current step.
#include <functional>
#include <initializer_list>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

// The run's step controller; a record without one throws std::invalid_argument.
RebuildShared::PkgRgMdSynCtl& CtlOf(const SharedDefs::ParaArgs& args);

// 0 when the configuration uses a package; else ParameterError after
// "<op> failed, pkgflag not configured, ..." at error level.
int PkgFlagPrereq(const char* op, const SharedDefs::ParaArgs& args);
// The same, and the record carries a step controller.
int StepPrereq(const char* op, const SharedDefs::ParaArgs& args);

// One sub-step of a step-walking flow: the step it belongs to, its
// availability, its name in the refusal line and its work.
struct SubStep {
    int (RebuildShared::PkgRgMdSynCtl::*is_current)() const;
    int (RebuildShared::PkgRgMdSynCtl::*available)() const;
    const char* name;
    std::function<int()> run;
};

// Runs the sub-step of the current step. One that is not available, or a
// current step with none, is refused with FileCheckErr and marks nothing.
int RunCurrentSubStep(const char* flow, const RebuildShared::PkgRgMdSynCtl& ctl,
                      std::initializer_list<SubStep> steps);

} // namespace BundleWarden
