#pragma once
// The small records of one extracted package: an image entry of the
// image-info file, the package tool version, the arguments the package
// carries, and the check results of one package command. Plain data with
// public fields: the loaders write them directly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Journal/LogNames.h"
#include "SharedDefs/Bytes.h"

namespace BundleWarden {

class CPkgInfo;

// The size limit of an image entry that gives none.
inline constexpr uint32_t kNoSizeLimit = 0xFFFFFFFF;

class CPkgCheckResult {
public:
    void reset();
    void reset_chk_sync_bins_str() { chk_sync_bins_str_list.clear(); }
    void reset_chk_loc_tgt_str() { chk_loc_target_str_list.clear(); }

    int64_t chkrst_need = 0;
    std::string chk_info_path;
    std::vector<std::string> chk_sync_bins_str_list;  // one text per copy onto targets
    std::vector<std::string> chk_loc_target_str_list; // one text per target check
    std::string chk_image_dir;
    std::string chk_last_sync_timestr;
};

// One image of the package. The owner holds it for its whole life and
// answers the extraction folder that GetFullPath joins the name to.
class CPkgImageItem {
public:
    explicit CPkgImageItem(const CPkgInfo* owner) : pkginfo(owner) {}
    void reset();

    const std::string& GetFileName() const { return filename; }
    const std::string& GetBindType() const { return bindtype; }
    int64_t GetExtImgFlag() const { return ext_img_flag; }
    const std::optional<int64_t>& GetAddr() const { return addr; }
    uint32_t GetFileMSize() const { return filemsize; }
    // The file name joined to the extraction folder of the owner's sync
    // record and normalised lexically; "." for an empty result.
    std::string GetFullPath() const;

    std::string ModName = Journal::LogNames::BundleWarden;
    std::optional<int64_t> addr;
    std::string filename;                // relative to the extraction folder
    std::optional<SharedDefs::Bytes> hashv; // SHA-256 of the file
    std::string bindtype;
    int64_t ext_img_flag = 0;            // 1: bound to an external flash storage
    int64_t valid = 0;                   // 1: the package carries this image
    uint32_t filemsize = kNoSizeLimit;   // largest size the target file may have
    const CPkgInfo* pkginfo;
};

class CPkgToolVersion {
public:
    void reset() { *this = CPkgToolVersion(); }
    void SetLoaded() { loaded = 1; }
    int64_t GetLoaded() const { return loaded; }
    void SetCfgStat(int64_t val) { cfg_stat = val; }
    int64_t GetCfgStat() const { return cfg_stat; }
    int64_t GetVerNum() const { return tool_version; }
    void SetVerNum(int64_t vernum) { tool_version = vernum; }

    int64_t tool_version = 0;
    int64_t loaded = 0;   // the tool-version stage has read the file
    int64_t cfg_stat = 0; // the file held "version"
};

class CPkgCarriedArg {
public:
    explicit CPkgCarriedArg(const CPkgInfo* owner) : pkginfo(owner) {}
    void reset();
    void SetLoaded() { loaded = 1; }
    int64_t GetLoaded() const { return loaded; }
    void SetCfgStat(int64_t val) { cfg_stat = val; }
    int64_t GetCfgStat() const { return cfg_stat; }
    const std::string& GetProdName() const { return product_name; }

    const CPkgInfo* pkginfo;
    int64_t pkg_sync_mode = -1; // -1 until loaded, else the package's sync mode
    std::string product_name;
    int64_t loaded = 0;   // the carried-argument stage has read the file
    int64_t cfg_stat = 0; // the file held "pkgarg"
};

} // namespace BundleWarden
