#include "CopyRun.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "ImageBytes.h"
#include "ModLog.h"
#include "PathForms.h"
#include "SameFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "records/FileFacts.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Whether name, relative to folder, reaches its file without a symlink
// below folder (the folder itself may be one). The extractor writes plain
// files; a link there would copy whatever it points at onto a target.
bool NoLinkBelow(const std::string& folder, const std::string& name) {
    std::string cur = folder;
    std::size_t pos = 0;
    while (pos <= name.size()) {
        const std::size_t slash = name.find('/', pos);
        const std::string part = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? name.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        cur = PathJoin(cur, part);
        struct stat st{};
        if (::lstat(cur.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

bool LinkRefused(const SharedDefs::ParaArgs& args, const CPkgImageItem& image, const std::string& src) {
    if (NoLinkBelow(args.pkg_extract_dir, image.GetFileName())) return false;
    ModLog().logError(
        StrFormat("PkgSyncOneBin refused, %s passes through a link in the extraction folder", src.c_str()));
    return true;
}

} // namespace

int CheckImageSource(const SharedDefs::ParaArgs& args, const CPkgImageItem& image, const std::string& src) {
    if (LinkRefused(args, image, src)) return SharedDefs::FileCheckErr;
    return CheckImageBytes("PkgSyncOneBin", image, src, src);
}

int CopyRun::Stage(const std::string& src, const std::string& target, const CPkgImageItem* image) {
    const std::string tgt_dir = PathDirPart(target);
    if (!PathExists(tgt_dir)) {
        std::error_code ec;
        if (tgt_dir.empty() || (fs::create_directories(tgt_dir, ec), ec)) {
            ModLog().logError(StrFormat("PkgSyncOneBin mkdir %s except before sync", tgt_dir.c_str()));
            ModLog().logError(StrFormat("PkgSyncOneBin src_file %s ", src.c_str()));
            ModLog().logError(StrFormat("PkgSyncOneBin target_file %s", target.c_str()));
            return SharedDefs::FileCheckErr;
        }
    }
    std::error_code ec;
    if (PathExists(target) && fs::is_directory(fs::symlink_status(target, ec))) {
        ModLog().logError(StrFormat("PkgSyncOneBin remove %s except before sync", target.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (!PathExists(src)) {
        ModLog().logError(StrFormat("PkgSyncOneBin copy fail, %s not exist ", src.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    if (SameExistingFile(src, target) == 1) {
        ModLog().logError(StrFormat("PkgSyncOneBin refused, target %s is the source itself", target.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (image && LinkRefused(args_, *image, src)) return SharedDefs::FileCheckErr;
    try {
        SharedDefs::StagedFile file = SharedDefs::StagedFile::Copy(src, target);
        if (image)
            if (const int ret = CheckImageBytes("PkgSyncOneBin", *image, file.StagedPath(), src); ret != 0)
                return ret;
        staged_.push_back({std::move(file), src, target});
    } catch (const std::exception& e) {
        ModLog().logCritical(StrFormat("PkgSyncOneBin:[A exception error occurred: %s]", e.what()));
        return SharedDefs::FileCheckErr;
    }
    return 0;
}

int CopyRun::Commit() {
    for (Staged& s : staged_) {
        try {
            s.file.Commit();
        } catch (const std::exception& e) {
            ModLog().logCritical(StrFormat("PkgSyncOneBin:[A exception error occurred: %s]", e.what()));
            return SharedDefs::FileCheckErr;
        }
        bw_.PkgGenTgtSyncRecFile(args_, s.src, s.target);
    }
    staged_.clear();
    return 0;
}

} // namespace BundleWarden
