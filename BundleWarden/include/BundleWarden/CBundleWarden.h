#pragma once
// The package controller: the one object through which the package commands
// run. The production line makes one and keeps it for the process's life;
// its package record and check results carry over from one host command to
// the next and are only ever reset in place.
//
// No lock of its own: the package commands run one at a time under the
// global lock.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "BundleWarden/CPkgInfo.h"
#include "BundleWarden/PkgRecords.h"
#include "Journal/LogNames.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

class CBundleWarden {
public:
    CBundleWarden() = default;
    CBundleWarden(const CBundleWarden&) = delete;
    CBundleWarden& operator=(const CBundleWarden&) = delete;

    // Run flags.
    void ResetExtUpdated() { SetExtUpdated(0); }
    void ResetRgMdExtTgtChked() { SetRgMdExtTgtChked(0); }
    void SetExtUpdated(int64_t val);
    int64_t GetExtUpdated() const { return extract_update; }
    void SetRgMdExtTgtChked(int64_t val);
    int64_t GetRgMdExtTgtChked() const { return ext_tgt_chked; }

    // Check results.
    void SetChkRstNeed(int64_t val) { pkg_chkresult.chkrst_need = val; }
    void ResetChkRstSyncBins() { pkg_chkresult.reset_chk_sync_bins_str(); }
    void AppendChkRstSyncBins(const std::string& sync_str) { pkg_chkresult.chk_sync_bins_str_list.push_back(sync_str); }
    // One debug line: the copy-result pieces joined without separator.
    void LogChkRstSyncBins() const;
    void AppendChkRstTgtBins(const std::string& chk_target_str) {
        pkg_chkresult.chk_loc_target_str_list.push_back(chk_target_str);
    }
    // One debug line per target-check text.
    void LogChkRstTgtBins() const;
    void SetChkRstInfoPath(const std::string& chk_info_path) { pkg_chkresult.chk_info_path = chk_info_path; }
    void SetChkRstLstSynTm() { pkg_chkresult.chk_last_sync_timestr = GetLastTmFStr(); }
    std::string GetLastTmFStr() const { return pkginfo.extract_sync_rec.GetTimFormatStr(); }

    // The 32 bytes written as 64 hexadecimal digits. Throws
    // std::invalid_argument for any other text, after an error line when the
    // length is wrong.
    SharedDefs::Bytes HashStrToByte(const std::string& strval) const;

    // External storages: a bind type reduced to its storage type name ("EF"
    // or "EFID" and two digits; "" when it names none), whether the run
    // parameters know that storage, whether an image of at most maxsz bytes
    // at lna_addr lies inside it (kNoSizeLimit: the start alone is tested),
    // and conversions between logical addresses and offsets in it (-1 when
    // the storage is unknown or the address lies outside).
    std::string ConvPrimBindToEFIdOnly(const std::string& prim_bindtype) const;
    int ChkStorTypeForExtStor(const SharedDefs::ParaArgs& args, const std::string& stor_type) const;
    int ChkExtStorImgAreaLegal(const SharedDefs::ParaArgs& args, const std::string& stor_type, int64_t lna_addr,
                               int64_t maxsz) const;
    int64_t GetExtStorImgOffstFrLNA(const SharedDefs::ParaArgs& args, const std::string& stor_type,
                                    int64_t lna_addr) const;
    int64_t GetExtStorImgLNAFrOffst(const SharedDefs::ParaArgs& args, const std::string& stor_type,
                                    int64_t offst) const;

    // Image entries of the image-info file, filed into pkginfo by bind type.
    // Each returns 0 or a result code; an entry's slot is written only once
    // the whole entry is valid. A "hash" that is not 64 hexadecimal digits
    // throws (std::invalid_argument), which the file stages turn into
    // FileCheckErr.
    int LoadImageItem(const SharedDefs::ParaArgs& args, const nlohmann::ordered_json& item_n);
    int LoadImgPkgFlxItem(const SharedDefs::ParaArgs& args, const nlohmann::ordered_json& item_n);
    int LoadMVRGDItem(const SharedDefs::ParaArgs& args, const nlohmann::ordered_json& item_n);

    // Loading stages of the image-info file at args.arg_chk_info_path. Each
    // reads the file anew and returns 0, FileNotExistErr (no file),
    // FileCheckErr (unreadable or malformed) or the code of a failing entry.
    int LoadCarriedArg(const nlohmann::ordered_json& pkgcarg_data);
    int PkgLoadExtSyncRec(const SharedDefs::ParaArgs& args);
    int PkgLoadCargInfo(const SharedDefs::ParaArgs& args);
    int PkgLoadToolVerInfo(const SharedDefs::ParaArgs& args);
    int PkgLoadPrimMVRGOnly(const SharedDefs::ParaArgs& args);
    int PkgLoadPrimInfo(const SharedDefs::ParaArgs& args);
    // Writes a fresh "ExtractSyncRec" into the image-info file; the file is
    // replaced whole, so a failure leaves it as it was.
    int DumpExtSyncRec(const SharedDefs::ParaArgs& args);
    void PkgInfoReset() { pkginfo.reset(); }
    void PkgChkRstReset() { pkg_chkresult.reset(); }

    std::string ModName = Journal::LogNames::BundleWarden;
    CPkgInfo pkginfo;
    CPkgCheckResult pkg_chkresult;
    int64_t syncrec_file_start = 0; // the current target sync has begun its record file
    int64_t extract_update = 0;     // the extractor ran during the current package run
    int64_t ext_tgt_chked = 0;      // regeneration-mode targets verified for this extraction

private:
    // The image-info file's top-level object; throws when it cannot be read
    // or is not one.
    nlohmann::ordered_json ReadImageInfo(const std::string& path) const;
};

} // namespace BundleWarden
