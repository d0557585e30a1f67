// Whether one target file is a current, intact copy of one package image:
// present, its extracted source present, within 5 seconds of the source
// unless the extractor ran in this package run, within the size limit, and
// of the recorded SHA-256.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ImageBytes.h"
#include "records/FileFacts.h"
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

constexpr int64_t kMtimeTolerance = 5;

// What the check reads of a file that it found a moment ago; a file that
// went since then is an error for the guarded entries to answer.
FileFacts FactsOrThrow(const std::string& path) {
    const auto facts = StatPath(path);
    if (!facts) throw std::runtime_error("cannot examine " + path);
    return *facts;
}

} // namespace

int CBundleWarden::PkgChkOneTgtBin(const SharedDefs::ParaArgs& args, const CPkgImageItem& imageitem,
                                   const std::string& target_file) {
    if (!PathExists(target_file)) {
        ModLog().logError(StrFormat("PkgChkOneTgtBin fail %s not exist", target_file.c_str()));
        return SharedDefs::FileCheckErr;
    }
    const std::string src = PkgGetExtImgPath(args, imageitem);
    if (!PathExists(src)) {
        ModLog().logError(StrFormat("PkgChkOneTgtBin chk mtime, src fail %s not exist", src.c_str()));
        return SharedDefs::FileCheckErr;
    }
    const int64_t src_mtime = FactsOrThrow(src).mtime;
    const FileFacts tgt = FactsOrThrow(target_file);
    if (GetExtUpdated() == 0 && std::llabs(src_mtime - tgt.mtime) > kMtimeTolerance) {
        ModLog().logWarn(StrFormat("PkgChkOneTgtBin chk mtime, target_file %s", target_file.c_str()));
        ModLog().logWarn(StrFormat("PkgChkOneTgtBin src mtime %s", LocalTimeText(src_mtime).c_str()));
        ModLog().logWarn(StrFormat("PkgChkOneTgtBin target mtime %s", LocalTimeText(tgt.mtime).c_str()));
        return SharedDefs::FileCheckErr;
    }
    return CheckImageBytes("PkgChkOneTgtBin", imageitem, target_file, target_file);
}

int CBundleWarden::PkgNeedCmpBnAddrDrMd(const SharedDefs::ParaArgs& args) {
    return args.pkg_drmd_burnaddr_nocompare == 1 ? 0 : 1;
}

int CBundleWarden::PkgNeedCmpBnSizeDrMd(const SharedDefs::ParaArgs& args) {
    return args.pkg_drmd_burnsize_nocheck == 1 ? 0 : 1;
}

} // namespace BundleWarden
