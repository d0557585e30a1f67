/*
 * CPkgExtSyncRec holds what an earlier extraction recorded about the package: its path, mtime,
 * size, digest, extraction folder, sync time and sync state. ChkPkgSyncRec compares that record
 * with the package file named in args. DumpSyncRecDict builds a fresh record from the file as it
 * is now. ChkPkgUpdated turns the outcome of the comparison into a 0 or 1 flag, and reset empties
 * every member.
 */
#include "BundleWarden/CPkgExtSyncRec.h"

#include <chrono>

#include "FileFacts.h"
#include "ModLog.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Widens a value for StrFormat's %lld.
long long L(int64_t v) { return static_cast<long long>(v); }

} // namespace

// Clearing last_sync_stat makes ChkPkgUpdated report 1 from then on, without reading the file.
void CPkgExtSyncRec::reset() {
    last_sync_time = 0;
    last_sync_stat = 0;
    package_path.clear();
    package_size = 0;
    package_mtime = 0;
    package_hashv.reset();
    pkg_extdir.clear();
    loaded = 0;
    cfg_stat = 0;
}

// Cheap checks first: the package is read only once its path and time match.
int CPkgExtSyncRec::ChkPkgSyncRec(const SharedDefs::ParaArgs& args) const {
    const std::string& p = args.arg_pkg_path_val;
    const auto facts = StatPath(p);
    if (!facts) {
        ModLog().logError(StrFormat("ChkPkgSyncRec failed, path: %s does not exist", p.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    if (package_path != p) {
        ModLog().logWarn(StrFormat("ChkPkgSyncRec chk , ExtSyncRec pkg path %s", package_path.c_str()));
        ModLog().logWarn(StrFormat("ChkPkgSyncRec chk failed, New selected pkg path %s not mach", p.c_str()));
        return SharedDefs::FileCheckErr;
    }
    // Both times are whole seconds as StatPath gives them, so a change within the same second is
    // not seen here.
    if (package_mtime != facts->mtime) {
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, mtime %s !=  pakcage mtime %s",
                                   LocalTimeText(facts->mtime).c_str(), LocalTimeText(package_mtime).c_str()));
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, mtime value for %s does not match", p.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (!CanOpenForRead(p)) {
        ModLog().logError(StrFormat("ChkPkgSyncRec chk failed, path: %s open except", p.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    // A size mismatch returns ImageSizeErr, not FileCheckErr, so callers can tell it apart.
    if (facts->size != package_size) {
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, size %lld !=  pakcage size %lld", L(facts->size),
                                   L(package_size)));
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, szie value for %s does not match", p.c_str()));
        return SharedDefs::ImageSizeErr;
    }
    // The digest reads the whole file, so it comes last, only after every other check has matched.
    const auto digest = SharedDefs::ShaFileDigest(p);
    if (!digest) {
        ModLog().logError(StrFormat("ChkPkgSyncRec chk failed, path: %s open except", p.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    // A record with no digest always fails here with InvalidBodyKeyHashError, and the log shows
    // "None" for the stored side.
    if (!package_hashv || digest->digest != *package_hashv) {
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, hashcal %s != hashsrc %s",
                                   SharedDefs::trans(digest->digest).c_str(),
                                   package_hashv ? SharedDefs::trans(*package_hashv).c_str() : "None"));
        ModLog().logWarn(StrFormat("ChkPkgSyncRec failed, hash value for %s does not match", p.c_str()));
        return SharedDefs::InvalidBodyKeyHashError;
    }
    ModLog().logDebug("ChkPkgSyncRec done");
    return 0;
}

// Even on failure, the partial object goes back with the code: it holds LastSyncTime (whole
// seconds since the epoch) and LastSyncStat 1, plus the path and file fields once stat has
// succeeded. Keys keep their insertion order.
std::pair<int, nlohmann::ordered_json> CPkgExtSyncRec::DumpSyncRecDict(const SharedDefs::ParaArgs& args) const {
    const std::string& p = args.arg_pkg_path_val;
    nlohmann::ordered_json rec = nlohmann::ordered_json::object();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    rec["LastSyncTime"] = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    rec["LastSyncStat"] = 1;
    const auto facts = StatPath(p);
    if (!facts) {
        ModLog().logError(StrFormat("DumpSyncRecDict failed, path: %s does not exist", p.c_str()));
        return {SharedDefs::FileNotExistErr, rec};
    }
    // The path and extraction folder come from args, not from the stored members, so the record
    // describes the package selected now.
    rec["PackagePath"] = args.arg_pkg_path_val;
    rec["PackageExtDir"] = args.pkg_extract_dir;
    rec["PackageModTime"] = facts->mtime;
    rec["PackageSize"] = facts->size;
    // Reading is tried only when the file opens. Either a failed open or a failed digest gives
    // FileNotExistErr.
    const auto digest = CanOpenForRead(p) ? SharedDefs::ShaFileDigest(p) : std::nullopt;
    if (!digest) {
        ModLog().logError(StrFormat("DumpSyncRecDict failed, path: %s open except", p.c_str()));
        return {SharedDefs::FileNotExistErr, rec};
    }
    // Lower-case hexadecimal text, the form that HashStrToByte converts back to bytes on load.
    rec["PackageHash"] = SharedDefs::HexLower(digest->digest);
    return {0, rec};
}

// Returns 0 only when the last sync succeeded (state 1) and every ChkPkgSyncRec check passes.
// Every failing code collapses to 1.
int CPkgExtSyncRec::ChkPkgUpdated(const SharedDefs::ParaArgs& args) const {
    if (last_sync_stat != 1) return 1;
    return ChkPkgSyncRec(args) != 0 ? 1 : 0;
}

std::string CPkgExtSyncRec::GetTimFormatStr() const { return LocalTimeText(last_sync_time); }

} // namespace BundleWarden
