#include "CopyRun.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "ImageBytes.h"
#include "ModLog.h"
#include "PathForms.h"
#include "SafeCopy.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/UserBreak.h"
#include "TargetParts.h"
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

// A logical address is 32 bits wide: an entry with another can be placed
// nowhere, and its image is not copied.
bool AddrRefused(const CPkgImageItem& image, const std::string& src) {
    const std::optional<int64_t>& addr = image.GetAddr();
    if (!addr || (*addr >= 0 && *addr <= 0xFFFFFFFFLL)) return false;
    ModLog().logError(StrFormat("PkgSyncOneBin refused, %s address 0x%s is no logical address", src.c_str(),
                                HexOf(*addr).c_str()));
    return true;
}

int Stopped(const std::string& src) {
    const std::string cause = SharedDefs::BreakCause();
    ModLog().logError(src.empty() ? StrFormat("PkgSyncOneBin broken off by %s, no target replaced", cause.c_str())
                                  : StrFormat("PkgSyncOneBin broken off by %s while copying %s, no target replaced",
                                              cause.c_str(), src.c_str()));
    return SharedDefs::DownloadBreakError;
}

} // namespace

int CheckImageSource(const SharedDefs::ParaArgs& args, const CPkgImageItem& image, const std::string& src) {
    if (LinkRefused(args, image, src) || AddrRefused(image, src)) return SharedDefs::FileCheckErr;
    return CheckImageBytes("PkgSyncOneBin", image, src, src);
}

int StagedListCount(CBundleWarden& bw, const char* op, const char* label, const char* count_name, int64_t n,
                    std::size_t len) {
    bw.AppendChkRstSyncBins(StrFormat("%s Total[%lld]-> ", label, static_cast<long long>(n)));
    if (n <= static_cast<int64_t>(len)) return 0;
    ModLog().logError(StrFormat("%s %s %lld over range", op, count_name, static_cast<long long>(n)));
    return SharedDefs::FileCheckErr;
}

bool StagedItemValid(const CPkgImageItem& item, const char* op, int64_t idx) {
    if (item.valid == 1) return true;
    ModLog().logDebug(StrFormat("%s %lld valid stat not match", op, static_cast<long long>(idx)));
    return false;
}

int CopyRun::Stage(const std::string& src, const std::string& target, const std::string& key,
                   const CPkgImageItem* image) {
    // The copy and the sync record written after it, both before any
    // target of the run is touched.
    // A copy renews only its own section's body ("system" of
    // "system[syspath]"); one named by no section renews none.
    const std::size_t bracket = key.find('[');
    const std::string section = bracket == std::string::npos ? "" : key.substr(0, bracket);
    const SharedDefs::OutputClaim claim =
        SetupArgs::LoadWrite(target, SharedDefs::OutputRole::PackageCopy, args_, section);
    for (const SharedDefs::OutputClaim& write :
         {claim, SetupArgs::LoadWrite(RecFileOf(target), SharedDefs::OutputRole::SyncRecord, args_)})
        if (const std::string clash = SharedDefs::ClaimOutput(write); !clash.empty()) {
            ModLog().logError(StrFormat("PkgSyncOneBin refused, %s: %s", key.c_str(), clash.c_str()));
            return SharedDefs::ParameterError;
        }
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
    switch (RefusedCopy(src, target)) {
    case CopyRefusal::None:
        break;
    case CopyRefusal::TargetIsFolder:
        ModLog().logError(StrFormat("PkgSyncOneBin remove %s except before sync", target.c_str()));
        return SharedDefs::FileCheckErr;
    case CopyRefusal::SourceMissing:
        ModLog().logError(StrFormat("PkgSyncOneBin copy fail, %s not exist ", src.c_str()));
        return SharedDefs::FileNotExistErr;
    case CopyRefusal::TargetIsSource:
        ModLog().logError(StrFormat("PkgSyncOneBin refused, target %s is the source itself", target.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (image && (LinkRefused(args_, *image, src) || AddrRefused(*image, src))) return SharedDefs::FileCheckErr;
    try {
        SharedDefs::StagedFile file = SharedDefs::StageCopy(claim, src);
        if (image)
            if (const int ret = CheckImageBytes("PkgSyncOneBin", *image, file.StagedPath(), src); ret != 0)
                return ret;
        staged_.push_back({std::move(file), src, target});
    } catch (const SharedDefs::UserBreak&) {
        // Looked for between the copy's chunks; the staged bytes went with the
        // copy, and no target of the run is touched.
        return Stopped(src);
    } catch (const std::exception& e) {
        ModLog().logCritical(StrFormat("PkgSyncOneBin:[A exception error occurred: %s]", e.what()));
        return SharedDefs::FileCheckErr;
    }
    return 0;
}

int CopyRun::Commit() {
    // A stop taken anywhere in the run, a check's read included, puts no
    // copy in place.
    if (SharedDefs::CommandStopped()) {
        staged_.clear();
        return Stopped("");
    }
    std::vector<SharedDefs::StagedFile> files;
    for (Staged& s : staged_) files.push_back(std::move(s.file));
    try {
        SharedDefs::CommitAll(files);
    } catch (const std::exception& e) {
        ModLog().logCritical(StrFormat("PkgSyncOneBin:[A exception error occurred: %s]", e.what()));
        ModLog().logError("PkgSyncOneBin every target of the run is put back as it was");
        staged_.clear();
        return SharedDefs::FileCheckErr;
    }
    // Every record is tried; one that could not be written fails the run,
    // which then leaves the extraction's sync record unwritten, so that the
    // next run copies again and writes it.
    int ret = 0;
    for (const Staged& s : staged_)
        if (bw_.PkgGenTgtSyncRecFile(args_, s.src, s.target) != 0) {
            ModLog().logError(StrFormat("PkgSyncOneBin sync record of %s not written", s.target.c_str()));
            ret = SharedDefs::FileCheckErr;
        }
    staged_.clear();
    return ret;
}

int CopyRun::Alone(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const std::function<int(CopyRun&)>& stage) {
    CopyRun run(bw, args);
    if (const int ret = stage(run); ret != 0) return ret;
    return run.Commit();
}

int CopyRun::Whole(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const std::string& head,
                   const std::function<int(CopyRun&)>& stage, const char* done_debug) {
    bw.PkgTgtSyncRecFileReset();
    bw.ResetChkRstSyncBins();
    bw.AppendChkRstSyncBins(head);
    if (const int ret = Alone(bw, args, stage); ret != 0) return ret;
    if (done_debug) ModLog().logDebug(done_debug);
    bw.AppendChkRstSyncBins("success");
    bw.LogChkRstSyncBins();
    return 0;
}

} // namespace BundleWarden
