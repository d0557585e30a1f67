#pragma once
// What the package steps share: the step controller of the run, the two
// checks every step entry makes first, and the choice of one sub-step by the
// controller's current step.
#include <functional>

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

// The four sub-steps of a step-walking post-extract mode, one per package
// command. The post-extract work is marked from its result; the item
// hand-over is never marked (the host marks it); the target sync and the
// record dump mark their own steps.
struct ModeSubSteps {
    std::function<int()> post_ext;
    const char* regen_name; // how the refusal line names the hand-over
    std::function<int()> regen;
    std::function<int()> tgt_syn;
    std::function<int()> dump_rec;
};

// Runs the sub-step of the current step. One that is not available, or a
// current step with none, is refused with FileCheckErr and marks nothing.
int RunModeSubStep(const char* flow, RebuildShared::PkgRgMdSynCtl& ctl, const ModeSubSteps& steps);

} // namespace BundleWarden
