// One extracted image onto its target with its record, through a copy run of
// its own (a failed copy leaves the old target as it was), and the paths of
// the extracted images and of their targets in the regeneration folder.
#include "BundleWarden/CBundleWarden.h"
#include "CopyRun.h"
#include "PathForms.h"

namespace BundleWarden {

int CBundleWarden::PkgSyncOneBin(const SharedDefs::ParaArgs& args, const std::string& src_file,
                                 const std::string& target_file) {
    CopyRun run(*this, args);
    if (const int ret = run.Stage(src_file, target_file, "target_file"); ret != 0) return ret;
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
