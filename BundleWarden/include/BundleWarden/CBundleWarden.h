#pragma once
// The package controller: the one object through which the package commands
// run. The production line makes one and keeps it for the process's life;
// its package record and check results carry over from one host command to
// the next and are only ever reset in place.
//
// No lock of its own: the package commands run one at a time under the
// global lock.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "BundleWarden/CPkgInfo.h"
#include "BundleWarden/PkgRecords.h"
#include "Journal/LogNames.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

#include "RebuildShared/PkgRgCfgInfo.h"

namespace RebuildShared {
class PkgRgMdSynCtl;
} // namespace RebuildShared

namespace BundleWarden {

class CopyRun;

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

    // Target sync: the ".img.sync.tmp" record beside each copied target, one
    // image copied or verified, and the per-mode copies and checks. Each
    // returns 0 or a result code; the checks leave texts in pkg_chkresult.
    void PkgTgtSyncRecFileReset() { syncrec_file_start = 0; }
    int PkgTgtSyncRecFileStart(const SharedDefs::ParaArgs& args, const std::string& target_file);
    int PkgGenTgtSyncRecFile(const SharedDefs::ParaArgs& args, const std::string& src_file,
                             const std::string& target_file);
    int PkgSyncOneBin(const SharedDefs::ParaArgs& args, const std::string& src_file, const std::string& target_file);
    std::string PkgGetExtImgPath(const SharedDefs::ParaArgs& args, const CPkgImageItem& img) const;
    static std::string GetTgtImgAbsFile(const std::string& regen_full_tgtdir, const std::string& fname);
    int PkgChkOneTgtBin(const SharedDefs::ParaArgs& args, const CPkgImageItem& imageitem,
                        const std::string& target_file);
    static int PkgNeedCmpBnAddrDrMd(const SharedDefs::ParaArgs& args);
    static int PkgNeedCmpBnSizeDrMd(const SharedDefs::ParaArgs& args);
    int PkgSyncBurnBinsDrMd(const SharedDefs::ParaArgs& args);
    int PkgSyncBinsDrMdCoherentChk(const SharedDefs::ParaArgs& args);
    int PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args);
    int PkgChkTgtBinsDrMd(const SharedDefs::ParaArgs& args);
    int PkgChkTgtPkgFlxsDrMd(const SharedDefs::ParaArgs& args);
    int PkgSyncBurnBinsRgMd(const SharedDefs::ParaArgs& args);
    int PkgSyncBurnPkgFlxsRgMd(const SharedDefs::ParaArgs& args);
    int PkgChkTgtBinsRgMd(const SharedDefs::ParaArgs& args);
    int PkgChkTgtPkgFlxsRgMd(const SharedDefs::ParaArgs& args);
    int PkgSyncMVGDCmnMd(const SharedDefs::ParaArgs& args);
    int PkgSyncMVRGDLpCmn(const SharedDefs::ParaArgs& args);
    int PkgChkTgtBinsMVR(const SharedDefs::ParaArgs& args);
    int PkgChkTgtMVRAllBins(const SharedDefs::ParaArgs& args);
    // The checks above inside a guard: an exception becomes FileCheckErr.
    int PkgImgTgtDrMdChk(const SharedDefs::ParaArgs& args);
    int PkgImgTgtRgMdChk(const SharedDefs::ParaArgs& args);
    int PkgMVRTgtCmnMdChk(const SharedDefs::ParaArgs& args);
    // The host's check-only command: are the configured images current?
    int PkgChkExtOnly(SharedDefs::ParaArgs& args);
    int PkgChkOnlyDrMdCoherentChk(const SharedDefs::ParaArgs& args);

    // Load stages of the image-info file per moment of a run, and the format
    // rule: 1 for a new-format package (tool version 111 or more, "pkgarg"
    // carried, mode not 0); only log_on 1 lets it log.
    int PkgPrSelGenExtLoad(const SharedDefs::ParaArgs& args);
    int PkgPreExtractLoad(const SharedDefs::ParaArgs& args);
    int PkgPostExtLoad(const SharedDefs::ParaArgs& args);
    int PkgChkRuleOldOrNew(const SharedDefs::ParaArgs& args, int64_t log_on) const;
    static int PkgInICfgRegenNeeded(const SharedDefs::ParaArgs&) { return 1; }

    // Load decisions: the regeneration folder of a product (the carried
    // product name must be one plain folder name, else it throws), whether a
    // step must run the extractor again, and the product-selection checks.
    std::string PkgGetSelRgFullTgtDir(const SharedDefs::ParaArgs& args, const std::string& selected_product) const;
    int PkgChkSelProdSup(const SharedDefs::ParaArgs& args) const;
    int PkgChkRgAndDrRollSup(const SharedDefs::ParaArgs& args) const;
    int PkgChkSelPrStorOvwrSup(const SharedDefs::ParaArgs& args) const;
    int PkgPrSelGenExtNeeded(const SharedDefs::ParaArgs& args);
    int PkgPreExtNeeded(const SharedDefs::ParaArgs& args);
    int PkgDrMdPostExtNeeded(const SharedDefs::ParaArgs& args);
    int PkgRgMdPostExtNeeded(const SharedDefs::ParaArgs& args,
                             const std::shared_ptr<RebuildShared::PkgRgMdSynCtl>& tRgMdSynCtl);
    int PkgChkDrMdSelProdMisMatch(const SharedDefs::ParaArgs& args) const;
    int PkgChkSelProdNotFinded(const SharedDefs::ParaArgs& args) const;
    int PkgChkRgMdSelProdChged(const SharedDefs::ParaArgs& args) const;

    // Steps: the pre-extract step with its extractor run, and the steps'
    // count of work that leaves the sync record to be written.
    int PkgPreExtract(const SharedDefs::ParaArgs& args);
    int PkgPreExtProc(const SharedDefs::ParaArgs& args);
    int PkgPreExtDrMdCoherentChk();
    // The package command: carries out the step that args.tRgMdSynCtl
    // names, and the post-extract modes it routes to.
    int Pkg2Img(const SharedDefs::ParaArgs& args);
    int PkgPostExtDrawMode(const SharedDefs::ParaArgs& args);
    int PkgProdSelFlow(const SharedDefs::ParaArgs& args);
    int PkgPostExtRegenMode(const SharedDefs::ParaArgs& args);
    int PkgPostExtDrawRollMd(const SharedDefs::ParaArgs& args);
    // Product-selection generation: the package's data images into the
    // regeneration folder, then the product-selection items and phase.
    int PkgProdSelGen(const SharedDefs::ParaArgs& args);
    int PkgProdSelLoad(const SharedDefs::ParaArgs& args);
    int PkgPrSelGenData(const SharedDefs::ParaArgs& args);
    int PkgPrSelGenProdCfg(const SharedDefs::ParaArgs& args);
    int PkgPrSelGenMVRNeed(const SharedDefs::ParaArgs& args) const;
    // The first loaded data image bound "MVRGDPRM", or null.
    const CPkgImageItem* PkgPrSelGenMVRDPRM(const SharedDefs::ParaArgs& args) const;
    // The step controller's configuration phases; the setters answer 0, the
    // two readiness checks the controller's 1 or 0.
    static int PkgSetPrGenCfgPhase(const SharedDefs::ParaArgs& args);
    static int PkgSetPostGenCfgPhase(const SharedDefs::ParaArgs& args);
    static int PkgSetPrGenCfgMasked(const SharedDefs::ParaArgs& args);
    static int PkgClrPrGenCfgMask(const SharedDefs::ParaArgs& args);
    static int PkgChkRdyForPrSelGen(const SharedDefs::ParaArgs& args);
    static int PkgChkRdyForPostGen(const SharedDefs::ParaArgs& args);

    // Regeneration mode, one sub-step per call, and the items it hands to
    // configuration regeneration.
    int PkgPostExtRgMdProc(const SharedDefs::ParaArgs& args);
    int PkgExtRgMdSync(const SharedDefs::ParaArgs& args);
    int PkgExtRgMdChkTgt(const SharedDefs::ParaArgs& args);
    int PkgExtRgMdDumpRec(const SharedDefs::ParaArgs& args);
    int PkgRgRESBinAndCfg(const SharedDefs::ParaArgs& args, const std::string& section_x);
    int PkgRgPkgFlexsBinAndCfg(const SharedDefs::ParaArgs& args);
    int PkgRgMdRegenData(const SharedDefs::ParaArgs& args);
    int PkgRgRegenStateCfg(const SharedDefs::ParaArgs& args);
    int PkgRgSelProdCfg(const SharedDefs::ParaArgs& args);
    int PkgRgBinAndCfg(const SharedDefs::ParaArgs& args);
    static std::pair<int, std::shared_ptr<RebuildShared::BkupRestoreDict>> PkgBackupDictFill(
        const SharedDefs::ParaArgs& args);
    int PkgRgRegenBkupCfg(const SharedDefs::ParaArgs& args);
    int PkgRgStorageCfg(const SharedDefs::ParaArgs& args);

    // Draw roll back, one sub-step per call, and its one item.
    int PkgPostExtDrRollProc(const SharedDefs::ParaArgs& args);
    int PkgDrRollMdSync(const SharedDefs::ParaArgs& args);
    int PkgDrRollMdDumpRec(const SharedDefs::ParaArgs& args);
    int PkgDrRollMdGenData(const SharedDefs::ParaArgs& args);
    int PkgDrRollMdGenStateCfg(const SharedDefs::ParaArgs& args);
    int PkgDrRollMdGenBkupCfg(const SharedDefs::ParaArgs& args);
    static int PkgDrRollMdGenStorCfg(const SharedDefs::ParaArgs&) { return 0; }

    static void PkgResetDumpExtNeed(const SharedDefs::ParaArgs& args);
    static void PkgIncDumpExtNeed(const SharedDefs::ParaArgs& args);
    static int64_t PkgGetDumpExtNeed(const SharedDefs::ParaArgs& args);

    std::string ModName = Journal::LogNames::BundleWarden;
    CPkgInfo pkginfo;
    CPkgCheckResult pkg_chkresult;
    int64_t syncrec_file_start = 0; // the current target sync has begun its record file
    int64_t extract_update = 0;     // the extractor ran during the current package run
    int64_t ext_tgt_chked = 0;      // regeneration-mode targets verified for this extraction

private:
    // The copies above staged into a run that the caller puts in place.
    int PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args, CopyRun& run);
    int PkgSyncBurnPkgFlxsRgMd(const SharedDefs::ParaArgs& args, CopyRun& run);
    int PkgSyncMVRGDLpCmn(const SharedDefs::ParaArgs& args, CopyRun& run);
    // The product's regeneration folder, made when missing; refused with
    // PkgRegenPathNotCfgErr when no regeneration folder is configured (the
    // product's folder would land in the working folder) and FileCheckErr
    // when it cannot be made, after op's lines.
    int RegenDirMade(const SharedDefs::ParaArgs& args, const char* op, std::string& regen_dir);
    // Whether any part of the image-info file has been read in.
    bool AnyPartLoaded() const;
    // 0 when it has; else ParameterError after the debug line
    // "<op> load stat err".
    int LoadedPrereq(const char* op) const;
    // The checks a post-extract entry makes first: the configuration uses a
    // package (PkgFlagPrereq), a part of the image-info file is loaded, and
    // with old_format_only the package is no new-format one (error
    // "<op> failed, new toolver configed, illegal ."). 0 or ParameterError.
    int PostExtPrereq(const char* op, const SharedDefs::ParaArgs& args, bool old_format_only) const;
    // The draw-mode coherence check behind the three named ones: ParameterError
    // after "<op> bl2_image valid, err" when the package holds a second
    // bootloader, which draw mode does not take; with warn_unloaded, a package
    // record whose image list is not loaded is told by a warning first.
    int DrMdBl2Coherence(const char* op, bool warn_unloaded) const;
    // The extraction of a post-extract step: the extractor present, the
    // package record emptied, the extractor run, extract_update set (and the
    // dump-need count raised) before the reload. op leads the lines; a failed
    // reload logs "<reload_op> fail 0x%08x" and "<op> fail".
    struct PostExtRun {
        const char* op;
        const char* reload_op;
        bool clear_tgt_chked;
        bool count_dump;
    };
    int PostExtExtract(const SharedDefs::ParaArgs& args, const PostExtRun& run);
    // The draw-mode copy (failures raised inside it become FileCheckErr),
    // then the draw-mode check; op leads the failure lines.
    int DrawSyncAndCheck(const SharedDefs::ParaArgs& args, const char* op);
    // Regeneration items: 1 when this call copies onto the targets (the
    // extractor ran, or the targets are not verified for this extraction).
    int RgCopyFlag() const;
    // The regeneration items of one image that are common to every section:
    // its target path (appended first), the copy and the target's presence.
    int RgTargetItem(const SharedDefs::ParaArgs& args, const CPkgImageItem& img, const std::string& section_x,
                     const std::string& path_key, const char* op, int copy_flag, std::string& target);
    // 1, with "<decision> True, <reason>", when the sync record is missing or
    // the package changed since it.
    int SyncRecSaysExtract(const SharedDefs::ParaArgs& args, const char* decision) const;
    // The image-info file's top-level object; throws when it cannot be read
    // or is not one.
    nlohmann::ordered_json ReadImageInfo(const std::string& path) const;
};

} // namespace BundleWarden
