#pragma once
// The record of one image that the system downloads (agent, bootloader,
// second bootloader, system, CP system, flex and package flex images): what
// the image is, where its files are, where it goes, its header, the bytes
// loaded for the download, its once-only header and load flags, its download
// state and, for flex images, the choice of body file by chip id.
//
// Records sit in lists shared by every line. The burn flows prepare a record
// under the production line's image lock while other lines may already read
// it, so the record never changes a header or loaded bytes in place: it builds
// new ones off to the side and publishes them whole (shared pointers swapped
// under the record's own mutex). A reader keeps the snapshot it took. The
// loaded bytes (header and body, up to hundreds of MiB) exist once: copies of
// the record and every line that sends them share the one buffer.
//
// Every operation returns a result code of SharedDefs/ErrorCodes.h; the few
// argument checks named below throw, as do I/O failures after a file was
// opened. A deep copy (the copy constructor) shares nothing mutable with its
// source: headers and loaded bytes are immutable once published.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Image/FlexChoice.h"
#include "Image/ImageHead.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace Image {

// The header file written beside a body file: the body path without its
// extension, then "_head.bin". images/ap_boot.bin gives images/ap_boot_head.bin;
// a name without extension (or a leading-dot name such as ".hidden") keeps its
// whole text as stem.
std::string HeadBinPathFor(const std::string& bodypath);

class ImageInfo {
public:
    static constexpr int dldidle = SharedDefs::gdldidle;
    static constexpr int dldstart = SharedDefs::gdldstart;
    static constexpr int dldsuccess = SharedDefs::gdldsuccess;
    static constexpr int dldfail = SharedDefs::gdldfail;
    static constexpr int dldskip = SharedDefs::gdldskip;

    using HeadPtr = std::shared_ptr<const ImageHead>;
    using DataPtr = std::shared_ptr<const std::vector<std::uint8_t>>;

    // What a download sends, taken together: the header, the loaded bytes
    // (header then body) and the length of the header part.
    struct Loaded {
        HeadPtr head;
        DataPtr data;
        std::size_t hdlen = 0;
    };

    ImageInfo();
    ImageInfo(const ImageInfo& other);
    ImageInfo& operator=(const ImageInfo& other);

    // ---- Record: set-up, identifier, accessors ----------------------------

    // Takes args.headpath and args.bodypath (trimmed) and args.sign_rawhd
    // (untrimmed), sets headcfgsrc and the identifier, clears the choice state.
    void InitInfo(const SharedDefs::ParaArgs& args, const std::string& imgtype);
    // Sets the identifier from an image type; an unknown type keeps it.
    void UpdateID(const std::string& imgtype);

    void SetOptStorTypeStr(const std::string& tOptStorTypeStr);
    std::string GetOptStorTypeStr() const;
    int IsOptStorTypeForCP() const; // "cp_flash"
    int IsOptStorTypeForAP() const; // "ap_flash" or empty
    void SetLoadImgFlag(int loadimgflag) { loadimgflag_ = loadimgflag; }
    int GetLoadImgFlag() const { return loadimgflag_; }
    void SetGenImgHdFlag(int genimghdflag) { genimghdflag_ = genimghdflag; }
    int GetGenImgHdFlag() const { return genimghdflag_; }
    void SetBindType(const std::string& bindtype); // stored upper-cased
    void SetBurnAddr(std::uint32_t addr);
    void SetBl2HdAddrChkFlag(int flag);

    std::uint32_t GetImgId() const;
    std::string GetImgType() const;
    std::string GetBodyPath() const;
    std::string GetHeadPath() const;
    std::string GetSignRawHd() const;
    // The files this record reads, each with its role and the record's type
    // as its entry: the body, the head file, the signed raw head and every
    // chip-id choice file.
    std::vector<SharedDefs::RunInput> RunInputs() const;
    int GetHeadCfgSrc() const;
    // The burn takes the header from a configured head file, not generated.
    bool HeadFromFile() const { return GetHeadCfgSrc() == 1 && !GetHeadPath().empty(); }
    std::string GetBindType() const;
    std::uint32_t GetBurnAddr() const;
    int GetBl2HdAddrChkFlag() const;

    // The one read of the header: runs the flex choice debug check while it is
    // switched on, then returns the published header (never null).
    HeadPtr GetImghd() const;

    // Loaded bytes (null before the first successful load): the shared
    // buffer itself, never a copy; their sizes.
    DataPtr GetData() const;
    Loaded GetLoaded() const;
    std::uint64_t GetSize() const;
    std::uint64_t GetLoadedTotalSize() const; // the record's `totalsize`
    std::uint64_t GetProcesSize() const;      // the record's `processize`

    // The first four bytes, little-endian; throws std::out_of_range on fewer.
    static std::uint32_t getint32(std::span<const std::uint8_t> data);
    // A SHA-224 digest (28 bytes, is224 == 1) widened to the 32-byte header
    // field with 4 zero bytes; any other is224 returns the input unchanged.
    // Throws std::invalid_argument "imgbd sha_bytes %d not match 224".
    static std::vector<std::uint8_t> ShaBytesOverWrite(const std::vector<std::uint8_t>& sha_bytes, int is224);

    // ---- Download state (not set by the line flows) -----------------------
    void SetDLDState(int stat) { dldstate_ = stat; }
    void SetDLDStart() { SetState(dldstart, 0); }
    void SetDLDSuccess() { SetState(dldsuccess, 0); }
    void SetDLDFail(int err) { SetState(dldfail, err); }
    void SetDLDIdle() { SetState(dldidle, 0); }
    void SetDLDSkip() { dldstate_ = dldskip; }
    void ResetDLD(); // state, error and the three sizes to 0; data and header stay
    int GetDLDState() const { return dldstate_; }
    int GetDLDErrVal() const { return dlderrval_; }

    // ---- Body loading and download sizes ----------------------------------

    // data = header bytes + body file, then VerifyImage; the flag is set and
    // the bytes published only when verification passes.
    int LoadImage(const SharedDefs::ParaArgs& args);
    // data = configured header file + body file; the header is parsed from
    // it; the flag is not set. FileCheckErr for a short header file.
    int LoadImageFile(const SharedDefs::ParaArgs& args);
    // Header length plus body file size; 0 when the body file is missing. An
    // unbound chip-id choice record counts 272 + the common choice size.
    std::uint64_t GetTotalSize() const;
    // Length of the separate first body chunk of a dribble download, 0 for
    // none. Throws on an unbound chip-id choice record.
    std::uint64_t GetImgBodyDldDribLen() const;
    int ReCfgBodyPath(const std::string& bodypath);

    // ---- Header generation and signing ------------------------------------

    // Hashes the body, signs system and bootloader headers when their key
    // files exist, fills the header and publishes it. Exceptions of the key
    // load (bad curve type, bad key file, failed self-test) pass through.
    int GenImgHdBuf(const SharedDefs::ParaArgs& args);
    int IsSysKeyExist(const SharedDefs::ParaArgs& args) const;
    int IsBlKeyExist(const SharedDefs::ParaArgs& args) const;
    // Header from the signed raw header file `sign_rawhd`.
    int GenImgHdBufFRSign(const SharedDefs::ParaArgs& args);

    // ---- Agent header -----------------------------------------------------
    int GenAgImghd(const SharedDefs::ParaArgs& args);
    int GenAgImgHdBuf(const SharedDefs::ParaArgs& args);
    int GenExtAgHdFileStub(const SharedDefs::ParaArgs& args);

    // ---- Header files -----------------------------------------------------

    // Burn flows: load the configured head file, or generate the header (and
    // write the header file when args.genhead is not 0). Sets the generated
    // flag on success, so each record's header is made once.
    int GenImghd(const SharedDefs::ParaArgs& args);
    // What GenImghd would do with the key files when the image is burned as
    // imgid, without making the header: 0 when it reads none (the header is
    // made already or comes from a head file, or imgid is never signed) or
    // they serve; else the code GenImghd would fail with, after the line
    // naming the file and the cause. Throws std::invalid_argument for an
    // unknown curve type.
    int CheckHeadKeys(const SharedDefs::ParaArgs& args, std::uint32_t imgid) const;
    // genimghd tool: generate the header and write the header file, to the
    // head path unless it is a folder or its folder is missing, else to
    // HeadBinPathFor(bodypath). mayWrite, when given, is asked with that
    // path once the header is made and before anything is written: a
    // non-zero answer is the result, nothing written.
    int GenImghdForce(const SharedDefs::ParaArgs& args,
                      const std::function<int(const std::string& headfile)>& mayWrite = {});
    // Writes the header to HeadBinPathFor(bodypath); headpath becomes that path.
    // The file passes the output door (SharedDefs/OutputDoor.h) as the head
    // a burn makes (genhead = 1): no file of the run is replaced.
    int GenHeadBin(const ImageHead& imghd, const SharedDefs::ParaArgs& args);
    // The head file GenImghd would write for a burn with args (genhead = 1,
    // a header not yet made, not taken from a head file, a body named, not
    // a flex image), or "": what a burn checks before it connects.
    std::string HeadFileTheBurnWrites(const SharedDefs::ParaArgs& args) const;
    int GenHeadBinSkip(const ImageHead& imghd);
    // Parses the header at the front of the loaded bytes and publishes it.
    // Throws on an unbound choice record or bytes too short for a header.
    void LoadImghd();

    // ---- Body verification ------------------------------------------------
    // Body digest against the header (SHA-256, or SHA-224 with "curve_224"),
    // or in external secure header mode the system image's burn address. A
    // record without a burn address of its own takes the head's.
    int VerifyImage(const SharedDefs::ParaArgs& args) const;
    // What the burn would refuse in head, a pre-made header of this record,
    // found before anything is sent: the head address of a secure second
    // bootloader, and the body file against the header as LoadImage verifies
    // it (read in chunks, never held). 0 or the code of the refusal, after
    // the record's own error lines.
    int CheckPremadeHead(const SharedDefs::ParaArgs& args, const ImageHead& head) const;

    // ---- Flex file choice by chip id --------------------------------------

    // Makes the record a chip-id choice flex record, Chosen and unbound.
    // Throws std::runtime_error for a type not beginning "flexfile" or a
    // choose_path_by_chipid of 0; the record is then left Off.
    void InitFlxInfoByChoice(const ChoiceFlxFileInfo& tFlxChoiceInfo);
    // Binds this record (a command's own copy) to the choice of a chip id:
    // 0, ParameterError, UnknownImageError, FileNotExistErr or FileCheckErr.
    int BindPathFrFlxChoiceByCid(const SharedDefs::ParaArgs& args, const std::string& chipid_hex_str);
    void ClrFlxAllChoiceInfo();
    void ClrFlxChoiceInfoStat();
    void SetFlxChoiceInfoStatOn();
    int ChkFlxChocInfoOnNoRaise() const;
    int ChkFlxChoiceInfoOn() const; // throws on an inconsistent choice state
    void ClrFlxChoiceBindCid();
    void SetFlxChoiceBindCid(const std::string& bind_chipid);
    int ChkFlxChoiceBindCidSuc() const;
    void ChkRaiseFlxChocOnNoBind() const; // throws when Chosen and unbound
    void ChkDbgFlxChocOnNoBind() const;   // warns when Chosen and unbound
    void ClrDbgGetAttrForFlxChocCfg();
    void SetDbgGetAttrForFlxChocCfg();
    int ChkDbgGetAttrForFlxChocCfg() const;
    std::uint64_t GetFlxChocUniDataSz() const;
    FlxChoiceList GetFlxChoiceItemList() const;
    std::string GetFlxChoiceBindedChipId() const;

private:
    void SetState(int state, int err) { dldstate_ = state; dlderrval_ = err; }
    void InitPaths(const std::string& headpath, const std::string& bodypath,
                   const std::string& sign_rawhd, const std::string& imgtype);
    void PublishHead(HeadPtr head);
    void PublishLoaded(HeadPtr head, DataPtr data);
    HeadPtr HeadNoHook() const;
    int VerifyLoaded(const SharedDefs::ParaArgs& args, const ImageHead& head,
                     const std::vector<std::uint8_t>& data, std::size_t hdlen) const;
    // The verdict of the external secure header mode, which takes no body
    // digest; none in the normal mode.
    std::optional<int> VerifyWithoutDigest(const SharedDefs::ParaArgs& args, const ImageHead& head) const;
    // The header's body digest against fbinhash.
    int CompareBodyDigest(const ImageHead& head, const Bytes& fbinhash) const;
    // The head address a second bootloader's head file carries, as the load
    // of that file checks it.
    int CheckBl2HeadAddr(const ImageHead& head) const;
    // The guard of the header and body operations, as a result: false (after
    // logging `what`) when the record is Chosen and unbound.
    bool GuardBound(const char* what) const;
    void CopyFrom(const ImageInfo& other);
    // GenHeadBin for an output of role (a burn's head, or genimghd's where
    // no head file is configured).
    int WriteHeadBin(const ImageHead& imghd, const SharedDefs::ParaArgs& args, SharedDefs::OutputRole role);

    mutable std::mutex mtx_; // guards every plain field below

    std::uint32_t imgid_ = 0;
    HeadPtr imghd_;
    std::uint64_t totalsize_ = 0;
    std::uint64_t processize_ = 0;
    std::uint64_t size_ = 0;
    std::string bodypath_;
    std::string headpath_;
    std::string sign_rawhd_;
    int headcfgsrc_ = 0;
    std::atomic<int> dldstate_{dldidle};
    std::atomic<int> dlderrval_{0};
    std::string imgtype_ = "Normal";
    std::string bindtype_;
    std::uint32_t burnaddr_ = 0;
    std::atomic<int> loadimgflag_{0};
    std::atomic<int> genimghdflag_{0};
    std::string opt_storage_type_str_;
    int bl2_headaddr_check_flag_ = 0;
    DataPtr data_;
    std::size_t data_hdlen_ = 0;

    // Chip-id choice state.
    std::optional<std::string> flx_choice_info_stat_;
    std::uint64_t choice_universal_data_size_ = 0;
    FlxChoiceList flx_choice_item_list_;
    int flx_choice_bind_cid_succ_ = 0;
    std::string flx_choice_binded_chipid_;
    int flxchoc_allow_getattr_dbg_ = 0;
    std::string DbgGetAttrForFlxChocStat_;
};

// The debug check run on every header read while the process-wide switch is
// on: warns about reads of unbound chip-id choice records. Never throws.
void DbgGetAttrForFlxChocImg(const ImageInfo& self, const std::string& item);
// Whether the process-wide switch is on (it is turned on at most once).
bool DbgGetAttrForFlxChocHookOn();

} // namespace Image
