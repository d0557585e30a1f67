#pragma once
// The extraction sync record: which package file the images in the
// extraction folder were last taken from (path, modification time, size,
// SHA-256), read from the image-info file's "ExtractSyncRec" object. A later
// package step compares the configured package file with it to tell whether
// the extractor must run again.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Journal/LogNames.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

class CPkgInfo;

class CPkgExtSyncRec {
public:
    explicit CPkgExtSyncRec(const CPkgInfo* owner) : pkginfo(owner) {}

    // Every field but ModName and pkginfo back to its default.
    void reset();
    void SetLoaded() { loaded = 1; }
    int64_t GetLoaded() const { return loaded; }
    void SetCfgStat(int64_t val) { cfg_stat = val; }
    int64_t GetCfgStat() const { return cfg_stat; }

    // 0 when the package file that args names (arg_pkg_path_val) is the one
    // recorded: same path text, modification time (whole seconds), size and
    // SHA-256. Otherwise FileNotExistErr (missing or unreadable), FileCheckErr
    // (path or time), ImageSizeErr or InvalidBodyKeyHashError.
    int ChkPkgSyncRec(const SharedDefs::ParaArgs& args) const;
    // A fresh "ExtractSyncRec" object for the package file that args names,
    // members in the order they are written; with FileNotExistErr when the
    // file is missing or cannot be read (the object then holds what was made
    // before). The record is not changed.
    std::pair<int, nlohmann::ordered_json> DumpSyncRecDict(const SharedDefs::ParaArgs& args) const;
    // 1 when the recorded extraction is not good or the package no longer
    // matches it.
    int ChkPkgUpdated(const SharedDefs::ParaArgs& args) const;
    // last_sync_time as local "%Y-%m-%d %H:%M:%S", or "" when it has none.
    std::string GetTimFormatStr() const;

    std::string ModName = Journal::LogNames::BundleWarden;
    int64_t last_sync_time = 0;
    int64_t last_sync_stat = 0; // only 1 counts as a good extraction
    const CPkgInfo* pkginfo;
    std::string package_path;
    int64_t package_size = 0;
    int64_t package_mtime = 0; // whole seconds since the epoch
    std::optional<SharedDefs::Bytes> package_hashv;
    std::string pkg_extdir;
    int64_t loaded = 0;   // a read of the sync record has completed
    int64_t cfg_stat = 0; // that read found an "ExtractSyncRec" object
};

} // namespace BundleWarden
