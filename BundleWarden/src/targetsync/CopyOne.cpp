// One extracted image onto its target. The copy goes to a temporary file in
// the target's folder and is renamed over the target, so a failed copy (a
// missing or unreadable source included) leaves the old target as it was; a
// target that is the source itself or a folder is refused.
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "records/FileFacts.h"
#include "PathForms.h"
#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SafeCopy.h"
#include "SameFile.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

void CopyOntoTarget(const std::string& src, const std::string& target) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        throw std::runtime_error("target " + target + " is a folder");
    if (SameExistingFile(src, target) == 1) throw std::runtime_error("target " + target + " is the source itself");
    SharedDefs::CopyFileAtomic(src, target);
}

int CBundleWarden::PkgSyncOneBin(const SharedDefs::ParaArgs& args, const std::string& src_file,
                                 const std::string& target_file) {
    const std::string tgt_dir = PathDirPart(target_file);
    if (!PathExists(tgt_dir)) {
        std::error_code ec;
        if (tgt_dir.empty() || (fs::create_directories(tgt_dir, ec), ec)) {
            ModLog().logError(StrFormat("PkgSyncOneBin mkdir %s except before sync", tgt_dir.c_str()));
            ModLog().logError(StrFormat("PkgSyncOneBin src_file %s ", src_file.c_str()));
            ModLog().logError(StrFormat("PkgSyncOneBin target_file %s", target_file.c_str()));
            return SharedDefs::FileCheckErr;
        }
    }
    std::error_code ec;
    if (PathExists(target_file) && fs::is_directory(fs::symlink_status(target_file, ec))) {
        ModLog().logError(StrFormat("PkgSyncOneBin remove %s except before sync", target_file.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (!PathExists(src_file)) {
        ModLog().logError(StrFormat("PkgSyncOneBin copy fail, %s not exist ", src_file.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    if (SameExistingFile(src_file, target_file) == 1) {
        ModLog().logError(StrFormat("PkgSyncOneBin refused, target %s is the source itself", target_file.c_str()));
        return SharedDefs::FileCheckErr;
    }
    try {
        SharedDefs::CopyFileAtomic(src_file, target_file);
    } catch (const std::exception& e) {
        ModLog().logCritical(StrFormat("PkgSyncOneBin:[A exception error occurred: %s]", e.what()));
        return SharedDefs::FileCheckErr;
    }
    PkgGenTgtSyncRecFile(args, src_file, target_file);
    return 0;
}

std::string CBundleWarden::PkgGetExtImgPath(const SharedDefs::ParaArgs& args, const CPkgImageItem& img) const {
    return PathNorm(PathJoin(args.pkg_extract_dir, img.GetFileName()));
}

std::string CBundleWarden::GetTgtImgAbsFile(const std::string& regen_full_tgtdir, const std::string& fname) {
    if (PathIsAbs(fname)) return fname;
    if (fname.empty()) return "";
    return PathNorm(PathJoin(regen_full_tgtdir, fname));
}

} // namespace BundleWarden
