// The whole target checks behind a guard: whatever a check raises (a file
// that vanished between two looks, say) becomes FileCheckErr.
#include <cstdio>

#include "BundleWarden/CBundleWarden.h"
#include "Journal/ExceptionHook.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Runs check. A nonzero result is logged with its code in hex and returned, and "finish" is logged
// only on success. Any exception, whatever its type, is logged, described on stderr and turned
// into FileCheckErr.
template <typename Check>
int Guarded(const char* name, Check check) {
    int ret = 0;
    try {
        ret = check();
        if (ret != 0) {
            ModLog().logError(StrFormat("%s->ChkTargetBins fail 0x%08x", name, ret));
            return ret;
        }
        ModLog().logDebug(StrFormat("%s->ChkTargetBins done", name));
    } catch (...) {
        ModLog().logError(StrFormat("%s except", name));
        ModLog().logError(StrFormat("%s fail", name));
        // The exception's description goes to stderr as well as the log lines, so it is seen even
        // without the log.
        std::fprintf(stderr, "%s\n", Journal::DescribeException(std::current_exception()).c_str());
        return SharedDefs::FileCheckErr;
    }
    ModLog().log(StrFormat("%s finish", name));
    return ret;
}

} // namespace

int CBundleWarden::PkgImgTgtDrMdChk(const SharedDefs::ParaArgs& args) {
    return Guarded("PkgImgTgtDrMdChk", [&] { return PkgChkTgtBinsDrMd(args); });
}

int CBundleWarden::PkgImgTgtRgMdChk(const SharedDefs::ParaArgs& args) {
    return Guarded("PkgImgTgtRgMdChk", [&] { return PkgChkTgtBinsRgMd(args); });
}

int CBundleWarden::PkgMVRTgtCmnMdChk(const SharedDefs::ParaArgs& args) {
    return Guarded("PkgMVRTgtCmnMdChk", [&] { return PkgChkTgtBinsMVR(args); });
}

} // namespace BundleWarden
