// One extracted image onto its target, through a copy run of its own (a
// failed copy leaves the old target as it was), and the paths of the
// extracted images and of their targets in the regeneration folder.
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
#include "CopyRun.h"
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
    CopyRun run(*this, args);
    if (const int ret = run.Stage(src_file, target_file); ret != 0) return ret;
    return run.Commit();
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
