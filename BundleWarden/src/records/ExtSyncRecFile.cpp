// The extraction sync record between the image-info file and the package
// record: read into pkginfo.extract_sync_rec, and written back as a fresh
// "ExtractSyncRec" object once a package run has been carried through.
#include <cstdio>
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "FileFacts.h"
#include "Journal/ExceptionHook.h"
#include "JsonValues.h"
#include "ModLog.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

void PrintTrace(std::exception_ptr failure) {
    std::fprintf(stderr, "%s\n", Journal::DescribeException(failure).c_str());
    std::fflush(stderr);
}

const std::string& TextMember(const Json& rec, const char* key) {
    const Json& v = rec.at(key);
    if (!v.is_string()) throw JsonInputError(std::string("key ") + key + ": a text is needed, got " + RenderJson(v));
    return v.get_ref<const std::string&>();
}

// The digest's text as bytes; a refusal names the key.
SharedDefs::Bytes PackageDigest(const CBundleWarden& bw, const std::string& text) {
    try {
        return bw.HashStrToByte(text);
    } catch (const std::exception& e) {
        throw JsonInputError(std::string("key PackageHash: ") + e.what());
    }
}

// A file that is there and cannot be read as a sync record is a bad file,
// never a missing one; only a file gone since it was found is missing.
int BadOrGone(const std::string& path) {
    return StatPath(path) ? SharedDefs::FileCheckErr : SharedDefs::FileNotExistErr;
}

} // namespace

// Members are taken in a fixed order; one that fails ends the read with the
// earlier ones taken and the flags unchanged.
int CBundleWarden::PkgLoadExtSyncRec(const SharedDefs::ParaArgs& args) {
    ModLog().logDebug("PkgLoadExtSyncRec entry");
    const std::string& path = args.arg_chk_info_path;
    if (const std::string why = UnusableInput(path); !why.empty()) {
        ModLog().logError(StrFormat("PkgLoadExtSyncRec chk info file %s %s", path.c_str(), why.c_str()));
        return SharedDefs::FileCheckErr;
    }
    SetChkRstInfoPath(path);
    try {
        const Json doc = ReadJsonObjectFile(path);
        if (doc.contains("ExtractSyncRec")) {
            const Json& rec = doc.at("ExtractSyncRec");
            if (!rec.is_object()) {
                ModLog().logError(StrFormat("PkgLoadExtSyncRec item error,  %s ", RenderJson(rec).c_str()));
                return SharedDefs::FileCheckErr;
            }
            CPkgExtSyncRec& sync = pkginfo.extract_sync_rec;
            sync.last_sync_time = rec.contains("LastSyncTime") ? JsonToInt(rec.at("LastSyncTime"), "LastSyncTime") : 0;
            sync.last_sync_stat = rec.contains("LastSyncStat") ? JsonToInt(rec.at("LastSyncStat"), "LastSyncStat") : 0;
            if (rec.contains("PackagePath")) sync.package_path = TextMember(rec, "PackagePath");
            if (rec.contains("PackageExtDir")) sync.pkg_extdir = TextMember(rec, "PackageExtDir");
            if (rec.contains("PackageSize")) sync.package_size = JsonToInt(rec.at("PackageSize"), "PackageSize");
            if (rec.contains("PackageHash")) sync.package_hashv = PackageDigest(*this, TextMember(rec, "PackageHash"));
            if (rec.contains("PackageModTime"))
                sync.package_mtime = JsonToInt(rec.at("PackageModTime"), "PackageModTime");
            pkginfo.SetExtSyncRecCfgStat(1);
            SetChkRstLstSynTm();
        }
        ModLog().log("PkgLoadExtSyncRec finish");
    } catch (const std::exception& failure) {
        ModLog().logError(StrFormat("PkgLoadExtSyncRec item except,  %s ", path.c_str()));
        LogUnusableInfoFile("PkgLoadExtSyncRec", path, failure);
        PrintTrace(std::current_exception());
        return BadOrGone(path);
    } catch (...) {
        ModLog().logError(StrFormat("PkgLoadExtSyncRec item except,  %s ", path.c_str()));
        PrintTrace(std::current_exception());
        return BadOrGone(path);
    }
    pkginfo.SetExtSyncRecLoaded();
    return 0;
}

// The document keeps every other member as read, in order; the new object
// takes the old one's place or goes last. The file is replaced whole.
int CBundleWarden::DumpExtSyncRec(const SharedDefs::ParaArgs& args) {
    const std::string& path = args.arg_chk_info_path;
    try {
        if (!IsRegularFile(path)) throw std::runtime_error("no image-info file at " + path);
        Json doc = ReadJsonObjectFile(path);
        auto [ret, rec] = pkginfo.extract_sync_rec.DumpSyncRecDict(args);
        if (ret != 0) return ret;
        doc["ExtractSyncRec"] = std::move(rec);
        SharedDefs::WriteOutput(SetupArgs::LoadWrite(path, SharedDefs::OutputRole::SyncRecord, args), doc.dump(1));
        pkginfo.SetPrimLoaded();
        return 0;
    } catch (const std::exception& failure) {
        ModLog().logError(StrFormat("DumpExtSyncRec except,  %s ", path.c_str()));
        LogUnusableInfoFile("DumpExtSyncRec", path, failure);
        PrintTrace(std::current_exception());
        return SharedDefs::FileCheckErr;
    } catch (...) {
        ModLog().logError(StrFormat("DumpExtSyncRec except,  %s ", path.c_str()));
        PrintTrace(std::current_exception());
        return SharedDefs::FileCheckErr;
    }
}

} // namespace BundleWarden
