// The step controller's count of steps whose work leaves the extraction sync
// record to be written.
#include "BundleWarden/CBundleWarden.h"
#include "RebuildShared/PkgRgMdSynCtl.h"

namespace BundleWarden {

void CBundleWarden::PkgResetDumpExtNeed(const SharedDefs::ParaArgs& args) {
    if (args.tRgMdSynCtl) args.tRgMdSynCtl->ResetDumpNeedStepsCnt();
}

void CBundleWarden::PkgIncDumpExtNeed(const SharedDefs::ParaArgs& args) {
    if (args.tRgMdSynCtl) args.tRgMdSynCtl->IncDumpNeedStepsCnt();
}

int64_t CBundleWarden::PkgGetDumpExtNeed(const SharedDefs::ParaArgs& args) {
    return args.tRgMdSynCtl ? args.tRgMdSynCtl->GetDumpNeedStepsCnt() : 0;
}

} // namespace BundleWarden
