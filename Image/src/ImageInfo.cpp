// The image record itself: construction, deep copy, set-up from the parameter
// record, the identifier rule, accessors and the download state.
#include "Image/ImageInfo.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "ImageLog.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {

// True only when s starts with prefix and has at least one more character, so "flexfile1" (9
// characters against 8) matches while the bare word "flexfile" does not.
bool StartsLonger(const std::string& s, const std::string& prefix) {
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// A new record shares an empty default head, so code that dereferences imghd_, such as GetLoaded
// with nothing loaded, never meets a null pointer.
ImageInfo::ImageInfo() : imghd_(std::make_shared<const ImageHead>()) { ClrFlxAllChoiceInfo(); }

ImageInfo::ImageInfo(const ImageInfo& other) { CopyFrom(other); }

// The self-test is needed because CopyFrom locks both records' mutexes with scoped_lock, and
// locking one mutex twice is undefined.
ImageInfo& ImageInfo::operator=(const ImageInfo& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void ImageInfo::CopyFrom(const ImageInfo& o) {
    // Headers and loaded bytes are immutable once published, so sharing the
    // snapshots is a complete copy: a later generation or load of either
    // record publishes new ones and leaves the other untouched.
    std::scoped_lock lk(mtx_, o.mtx_);
    imgid_ = o.imgid_;
    imghd_ = o.imghd_;
    totalsize_ = o.totalsize_;
    processize_ = o.processize_;
    size_ = o.size_;
    bodypath_ = o.bodypath_;
    headpath_ = o.headpath_;
    sign_rawhd_ = o.sign_rawhd_;
    headcfgsrc_ = o.headcfgsrc_;
    // Atomic members cannot be copy-assigned, so each one is read with load() and stored.
    dldstate_ = o.dldstate_.load();
    dlderrval_ = o.dlderrval_.load();
    imgtype_ = o.imgtype_;
    bindtype_ = o.bindtype_;
    burnaddr_ = o.burnaddr_;
    loadimgflag_ = o.loadimgflag_.load();
    genimghdflag_ = o.genimghdflag_.load();
    opt_storage_type_str_ = o.opt_storage_type_str_;
    bl2_headaddr_check_flag_ = o.bl2_headaddr_check_flag_;
    data_ = o.data_;
    data_hdlen_ = o.data_hdlen_;
    flx_choice_info_stat_ = o.flx_choice_info_stat_;
    choice_universal_data_size_ = o.choice_universal_data_size_;
    flx_choice_item_list_ = o.flx_choice_item_list_;
    flx_choice_bind_cid_succ_ = o.flx_choice_bind_cid_succ_;
    flx_choice_binded_chipid_ = o.flx_choice_binded_chipid_;
    flxchoc_allow_getattr_dbg_ = o.flxchoc_allow_getattr_dbg_;
    DbgGetAttrForFlxChocStat_ = o.DbgGetAttrForFlxChocStat_;
}

void ImageInfo::InitInfo(const SharedDefs::ParaArgs& args, const std::string& imgtype) {
    InitPaths(args.headpath, args.bodypath, args.sign_rawhd, imgtype);
}

void ImageInfo::InitPaths(const std::string& headpath, const std::string& bodypath,
                          const std::string& sign_rawhd, const std::string& imgtype) {
    ClrFlxAllChoiceInfo();
    {
        std::lock_guard lk(mtx_);
        imgtype_ = imgtype;
        headpath_ = SharedDefs::TrimBlanks(headpath);
        bodypath_ = SharedDefs::TrimBlanks(bodypath);
        // 1 when a head path is left after trimming blanks, else 0; a path of only spaces trims to
        // empty and gives 0.
        headcfgsrc_ = headpath_.empty() ? 0 : 1;
        sign_rawhd_ = sign_rawhd;
    }
    // Called after the block ends, because UpdateID takes mtx_ itself.
    UpdateID(imgtype);
}

void ImageInfo::UpdateID(const std::string& imgtype) {
    std::optional<std::uint32_t> id;
    // Exact names map to fixed identifiers, while the flexfile and pkgflx families match by prefix
    // through StartsLonger.
    if (imgtype == "agentboot" || imgtype == "bootloader") id = OBMIDENTIFIER;
    else if (imgtype == "bootld2") id = OBSIDENTIFIER;
    else if (imgtype == "system") id = DKBIDENTIFIER;
    else if (imgtype == "cp_system") id = CPBIDENTIFIER;
    else if (StartsLonger(imgtype, "flexfile")) id = FLEXIDENTIFIER;
    else if (StartsLonger(imgtype, "pkgflx")) id = PKGFLXIDENTIFIER;
    // An unrecognised type leaves imgid_ as it was instead of zeroing it.
    if (!id) return;
    std::lock_guard lk(mtx_);
    imgid_ = *id;
}

void ImageInfo::SetOptStorTypeStr(const std::string& tOptStorTypeStr) {
    std::lock_guard lk(mtx_);
    opt_storage_type_str_ = tOptStorTypeStr;
}

std::string ImageInfo::GetOptStorTypeStr() const {
    std::lock_guard lk(mtx_);
    return opt_storage_type_str_;
}

int ImageInfo::IsOptStorTypeForCP() const {
    std::lock_guard lk(mtx_);
    return opt_storage_type_str_ == SharedDefs::StorTpStrCp ? 1 : 0;
}

int ImageInfo::IsOptStorTypeForAP() const {
    std::lock_guard lk(mtx_);
    // An unset storage type counts as AP, so a record with no option set answers 1 here and 0 to
    // IsOptStorTypeForCP.
    return opt_storage_type_str_ == SharedDefs::StorTpStrAp || opt_storage_type_str_.empty() ? 1 : 0;
}

void ImageInfo::SetBindType(const std::string& bindtype) {
    std::string up = bindtype;
    // Each char goes through unsigned char, since toupper on a negative value is undefined; the
    // result is stored upper-case whatever case the caller used.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
    std::lock_guard lk(mtx_);
    bindtype_ = std::move(up);
}

void ImageInfo::SetBurnAddr(std::uint32_t addr) {
    std::lock_guard lk(mtx_);
    burnaddr_ = addr;
}

void ImageInfo::SetBl2HdAddrChkFlag(int flag) {
    std::lock_guard lk(mtx_);
    bl2_headaddr_check_flag_ = flag;
}

std::uint32_t ImageInfo::GetImgId() const { std::lock_guard lk(mtx_); return imgid_; }
std::string ImageInfo::GetImgType() const { std::lock_guard lk(mtx_); return imgtype_; }
std::string ImageInfo::GetBodyPath() const { std::lock_guard lk(mtx_); return bodypath_; }
std::string ImageInfo::GetHeadPath() const { std::lock_guard lk(mtx_); return headpath_; }
std::string ImageInfo::GetSignRawHd() const { std::lock_guard lk(mtx_); return sign_rawhd_; }

// Lists each non-empty input path with its role and the image type, in the order body, head, raw
// head, then the path of every choice item; a record with no paths gives an empty vector.
std::vector<SharedDefs::RunInput> ImageInfo::RunInputs() const {
    using SharedDefs::InputRole;
    std::lock_guard lk(mtx_);
    std::vector<SharedDefs::RunInput> inputs;
    const auto add = [&](const std::string& path, InputRole role) {
        if (!path.empty()) inputs.push_back({path, role, imgtype_});
    };
    add(bodypath_, InputRole::ImageBody);
    add(headpath_, InputRole::ImageHead);
    add(sign_rawhd_, InputRole::RawHead);
    for (const auto& choice : flx_choice_item_list_) add(choice.second, InputRole::ChoiceFile);
    return inputs;
}
int ImageInfo::GetHeadCfgSrc() const { std::lock_guard lk(mtx_); return headcfgsrc_; }
std::string ImageInfo::GetBindType() const { std::lock_guard lk(mtx_); return bindtype_; }
std::uint32_t ImageInfo::GetBurnAddr() const { std::lock_guard lk(mtx_); return burnaddr_; }
int ImageInfo::GetBl2HdAddrChkFlag() const { std::lock_guard lk(mtx_); return bl2_headaddr_check_flag_; }

ImageInfo::HeadPtr ImageInfo::HeadNoHook() const {
    std::lock_guard lk(mtx_);
    return imghd_;
}

ImageInfo::HeadPtr ImageInfo::GetImghd() const {
    // The debug hook runs before mtx_ is taken, and HeadNoHook then takes it for the read.
    if (DbgGetAttrForFlxChocHookOn()) DbgGetAttrForFlxChocImg(*this, "imghd");
    return HeadNoHook();
}

void ImageInfo::PublishHead(HeadPtr head) {
    std::lock_guard lk(mtx_);
    imghd_ = std::move(head);
}

// Head and bytes are published under one lock, so GetLoaded always sees a matching pair.
// data_hdlen_ is read before head is moved away. Both size counters take the byte count, so 4096
// bytes set size_ and totalsize_ to 4096. Neither pointer may be null.
void ImageInfo::PublishLoaded(HeadPtr head, DataPtr data) {
    std::lock_guard lk(mtx_);
    data_hdlen_ = head->lenth();
    imghd_ = std::move(head);
    size_ = totalsize_ = data->size();
    data_ = std::move(data);
}

ImageInfo::DataPtr ImageInfo::GetData() const { std::lock_guard lk(mtx_); return data_; }

ImageInfo::Loaded ImageInfo::GetLoaded() const {
    if (DbgGetAttrForFlxChocHookOn()) DbgGetAttrForFlxChocImg(*this, "imghd");
    std::lock_guard lk(mtx_);
    // With bytes loaded, the header length saved alongside them is used; with none, the current
    // head's own length is used.
    return Loaded{imghd_, data_, data_ ? data_hdlen_ : imghd_->lenth()};
}

std::uint64_t ImageInfo::GetSize() const { std::lock_guard lk(mtx_); return size_; }
std::uint64_t ImageInfo::GetLoadedTotalSize() const { std::lock_guard lk(mtx_); return totalsize_; }
std::uint64_t ImageInfo::GetProcesSize() const { std::lock_guard lk(mtx_); return processize_; }

// The state goes back to idle with error value 0 first, and then all three size counters are
// zeroed under the lock.
void ImageInfo::ResetDLD() {
    SetState(dldidle, 0);
    std::lock_guard lk(mtx_);
    totalsize_ = processize_ = size_ = 0;
}

std::uint32_t ImageInfo::getint32(std::span<const std::uint8_t> data) {
    // The qualified name reaches the namespace function; left unqualified, lookup would find this
    // member itself.
    return Image::getint32(data);
}

std::vector<std::uint8_t> ImageInfo::ShaBytesOverWrite(const std::vector<std::uint8_t>& sha_bytes, int is224) {
    // Only is224 == 1 pads; any other value returns the digest unchanged.
    if (is224 != 1) return sha_bytes;
    if (sha_bytes.size() != 28)
        throw std::invalid_argument(StrFormat("imgbd sha_bytes %d not match 224", static_cast<int>(sha_bytes.size())));
    std::vector<std::uint8_t> out = sha_bytes;
    // A 28-byte SHA-224 digest gains 4 zero bytes to fill the 32-byte slot.
    out.resize(32, 0);
    ImgLog().logDebug("imgbd hash is224 , pad zero bytes ");
    return out;
}

} // namespace Image
