#include "FlowParts.h"

#include <stdexcept>

#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

RebuildShared::PkgRgMdSynCtl& CtlOf(const SharedDefs::ParaArgs& args) {
    if (!args.tRgMdSynCtl) throw std::invalid_argument("the parameter record carries no package step controller");
    return *args.tRgMdSynCtl;
}

int PkgFlagPrereq(const char* op, const SharedDefs::ParaArgs& args) {
    if (args.pkgflag == 1) return 0;
    ModLog().logError(StrFormat("%s failed, pkgflag not configured, 0x%08x", op, SharedDefs::ParameterError));
    return SharedDefs::ParameterError;
}

int StepPrereq(const char* op, const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgFlagPrereq(op, args); ret != 0) return ret;
    if (!args.tRgMdSynCtl) {
        ModLog().logError(StrFormat("%s failed, tRgMdSynCtl para not exist", op));
        return SharedDefs::ParameterError;
    }
    return 0;
}

int RunCurrentSubStep(const char* flow, const RebuildShared::PkgRgMdSynCtl& ctl,
                      std::initializer_list<SubStep> steps) {
    for (const SubStep& s : steps) {
        if ((ctl.*s.is_current)() != 1) continue;
        if ((ctl.*s.available)() != 1) {
            ModLog().logError(StrFormat("%s failed, %s not available", flow, s.name));
            return SharedDefs::FileCheckErr;
        }
        return s.run();
    }
    ModLog().logError(StrFormat("%s failed, step not callable", flow));
    return SharedDefs::FileCheckErr;
}

} // namespace BundleWarden
