// Image entries of the image-info file, filed into the package record by
// their bind type. An entry is read and checked whole before its slot is
// written, so a refused entry leaves the record as it was.
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "Journal/ExceptionHook.h"
#include "JsonValues.h"
#include "ModLog.h"
#include "PathForms.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// size stays kNoSizeLimit when "flashsize" is absent, and ChkExtStorImgAreaLegal then checks only
// the start address.
struct Entry {
    int64_t addr = 0;
    std::string file;
    std::string hash; // converted only when the entry is filed
    std::string type;
    uint32_t size = kNoSizeLimit;
};

// The texts one loading operation logs while reading an entry.
struct ReadTexts {
    const char* op;
    const char* noSize;   // warning, with the type
    const char* failed;   // error, with the entry
    // Only kImageTexts sets printTrace. So an entry refused during LoadImageItem's own read prints
    // to stderr, while one refused by the delegated loaders only logs.
    bool printTrace;
};

const ReadTexts kImageTexts{"PkgLoadPrimInfo", "PkgLoadPrimInfo image bindtype%s filemsize default",
                            "PkgLoadPrimInfo image item except,  %s ", true};
const ReadTexts kFlexTexts{"LoadImgPkgFlxItem", "LoadImgPkgFlxItem image prim_bindtype%s filemsize default",
                           "LoadImgPkgFlxItem image item except,  %s ", false};
const ReadTexts kDataTexts{"LoadMVRGDItem", "LoadMVRGDItem image prim_bindtype%s filemsize default",
                           "LoadMVRGDItem image item except,  %s ", false};

// A value that is present but not a string throws std::invalid_argument, which ReadEntry turns
// into a logged refusal.
const std::string& Text(const Json& item, const char* key) {
    const Json& v = item.at(key);
    if (!v.is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return v.get_ref<const std::string&>();
}

// Fields are read in a fixed order and the first failure stops the read. "flashsize" must lie in
// 0..kNoSizeLimit before the narrowing cast. The hash stays text here, so a refused hash throws
// later from HashStrToByte, outside ReadEntry's catch.
Entry ReadFields(const Json& item, const ReadTexts& texts) {
    Entry e;
    e.addr = JsonToInt(item.at("addr"), "addr");
    e.file = Text(item, "file");
    // The name is joined to the extraction folder and the file copied onto
    // configured targets: it must not reach outside that folder.
    if (!StaysInsideFolder(e.file)) throw std::invalid_argument("image file name leaves the extraction folder");
    e.hash = Text(item, "hash");
    e.type = Text(item, "type");
    if (item.contains("flashsize"))
        e.size = static_cast<uint32_t>(JsonIntegerIn(item.at("flashsize"), 0, kNoSizeLimit, "flashsize"));
    else
        ModLog().logWarn(StrFormat(texts.noSize, e.type.c_str()));
    return e;
}

// Logs the whole entry, then the failure through LogUnusableInfoFile, and prints the exception's
// description only for texts that ask for it.
void LogReadFailure(const std::string& path, const Json& item, const ReadTexts& texts, const std::exception& failure) {
    ModLog().logError(StrFormat(texts.failed, RenderJson(item).c_str()));
    LogUnusableInfoFile(texts.op, path, failure);
    if (texts.printTrace) {
        std::fprintf(stderr, "%s\n", Journal::DescribeException(failure).c_str());
        std::fflush(stderr);
    }
}

// The entry's fields, or no value after the failure line.
std::optional<Entry> ReadEntry(const SharedDefs::ParaArgs& args, const Json& item, const ReadTexts& texts) {
    try {
        return ReadFields(item, texts);
    } catch (const std::exception& failure) {
        LogReadFailure(args.arg_chk_info_path, item, texts, failure);
        return std::nullopt;
    }
}

// rfind from position 0 can match only at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// ext_img_flag stays as it was when ext is no value.
void Fill(CPkgImageItem& slot, const Entry& e, SharedDefs::Bytes hash, const std::string& bindtype,
          std::optional<int64_t> ext) {
    // Fill runs only after HashStrToByte has returned its argument, so a refused hash leaves the
    // slot untouched. valid is set last.
    slot.addr = e.addr;
    slot.filename = e.file;
    slot.hashv = std::move(hash);
    slot.bindtype = bindtype;
    slot.filemsize = e.size;
    if (ext) slot.ext_img_flag = *ext;
    slot.valid = 1;
}

} // namespace

// Exact fixed types are tried first, then the prefixes MVRGD, PKGFLX, VIRTUALIMG and EF in that
// order; anything else gives FileCheckErr. Delegated loaders get the raw item and read it again
// with their own log texts.
int CBundleWarden::LoadImageItem(const SharedDefs::ParaArgs& args, const Json& item_n) {
    const std::optional<Entry> e = ReadEntry(args, item_n, kImageTexts);
    if (!e) return SharedDefs::FileCheckErr;
    const std::string& type = e->type;

    // Only exact matches count. "BL3", for example, falls past all the prefix tests and ends with
    // FileCheckErr.
    CPkgImageItem* fixed = type == "BL"    ? &pkginfo.bl_image
                           : type == "BL2" ? &pkginfo.bl2_image
                           : type == "AP"  ? &pkginfo.ap_image
                           : type == "CP"  ? &pkginfo.cp_image
                                           : nullptr;
    if (fixed) {
        // A later entry of the same type replaces an earlier one.
        Fill(*fixed, *e, HashStrToByte(e->hash), type, std::nullopt);
        return 0;
    }
    if (StartsWith(type, "MVRGD")) return LoadMVRGDItem(args, item_n);
    if (StartsWith(type, "PKGFLX")) return LoadImgPkgFlxItem(args, item_n);
    // A virtual image is left unfiled and still returns 0, even though it is logged as an error.
    if (StartsWith(type, "VIRTUALIMG")) {
        ModLog().logError("PkgLoadPrimInfo item virtual image skip");
        return 0;
    }
    // For example, "EFID01X" maps to "EFID01", "EFAPP" maps to "EF", and "EF0" maps to "" and
    // gives UnknownExtStorError. LoadImgPkgFlxItem repeats both checks.
    if (StartsWith(type, "EF")) {
        const std::string stor = ConvPrimBindToEFIdOnly(type);
        if (stor.empty()) {
            ModLog().logError(
                StrFormat("LoadImgPkgFlxItem image ConvPrimBindToEFIdOnly bindtype %s failed", type.c_str()));
            return SharedDefs::UnknownExtStorError;
        }
        if (ChkStorTypeForExtStor(args, stor) != 1) {
            ModLog().logError(StrFormat(
                "LoadImgPkgFlxItem image ChkStorTypeForExtStor stor_type_str_fr_prim_bt %s failed", stor.c_str()));
            return SharedDefs::UnknownExtStorError;
        }
        return LoadImgPkgFlxItem(args, item_n);
    }
    ModLog().logError(StrFormat("PkgLoadPrimInfo item bindtype not valid,  %s ", type.c_str()));
    return SharedDefs::FileCheckErr;
}

// PKGFLX entries are filed as they are with ext_img_flag 0. Any other type is treated as an
// external-flash entry that must pass the storage and area checks. It is then filed with flag 1
// and a "PKGFLX" prefix. Slots are filled in order, with the valid count as the next index.
int CBundleWarden::LoadImgPkgFlxItem(const SharedDefs::ParaArgs& args, const Json& item_n) {
    const std::optional<Entry> e = ReadEntry(args, item_n, kFlexTexts);
    if (!e) return SharedDefs::FileCheckErr;

    int64_t ext = 0;
    std::string bindtype = e->type;
    if (!StartsWith(e->type, "PKGFLX")) {
        // An image bound to an external flash storage.
        const std::string stor = ConvPrimBindToEFIdOnly(e->type);
        if (stor.empty()) {
            ModLog().logError(
                StrFormat("LoadImgPkgFlxItem image ConvPrimBindToEFIdOnly prim_bindtype %s failed", e->type.c_str()));
            return SharedDefs::UnknownExtStorError;
        }
        if (ChkStorTypeForExtStor(args, stor) != 1) {
            ModLog().logError(StrFormat("LoadImgPkgFlxItem image stor_type_str_fr_prim_bt %s not match any ext stor failed",
                                        stor.c_str()));
            return SharedDefs::UnknownExtStorError;
        }
        // Example: a storage at 0x1000 of size 0x100 refuses an entry at 0x10F0 of size 0x20,
        // because its last byte 0x110F is not below the end 0x1100.
        if (ChkExtStorImgAreaLegal(args, stor, e->addr, e->size) != 1) {
            ModLog().logError(StrFormat("LoadImgPkgFlxItem ChkExtStorImgAreaLegal %s failed", stor.c_str()));
            return SharedDefs::FileCheckErr;
        }
        ext = 1;
        // The prefix goes on the full type, not the converted one, so "EFAPP" becomes
        // "PKGFLXEFAPP".
        bindtype = "PKGFLX" + e->type;
        ModLog().logDebug(StrFormat("LoadImgPkgFlxItem image prim_bindtype convert to %s", bindtype.c_str()));
    }

    const int64_t index = pkginfo.get_valid_pkgflx_imgs_num();
    // Both gMaxPkgFlxNum and the list's actual length cap the index, and a negative count is
    // refused as well.
    if (index < 0 || index >= SharedDefs::gMaxPkgFlxNum ||
        index >= static_cast<int64_t>(pkginfo.pkgflx_img_list.size())) {
        ModLog().logError(StrFormat("LoadImgPkgFlxItem pkgflx_img_valid_num %lld over range", (long long)index));
        return SharedDefs::FileCheckErr;
    }
    CPkgImageItem& slot = pkginfo.pkgflx_img_list[index];
    // A slot already valid at the count's index means the count and the valid flags disagree, so
    // the entry is refused rather than overwriting the slot.
    if (slot.valid == 1) {
        ModLog().logError(StrFormat("LoadImgPkgFlxItem cur_pkgflx_imgs_idx %lld can not assigned", (long long)index));
        return SharedDefs::FileCheckErr;
    }
    Fill(slot, *e, HashStrToByte(e->hash), bindtype, ext);
    // The count rises only after Fill has returned, so a throw from HashStrToByte leaves it
    // unchanged.
    pkginfo.set_valid_pkgflx_imgs_num(index + 1);
    ModLog().logDebug(
        StrFormat("LoadImgPkgFlxItem %lld %s %s", (long long)index, e->file.c_str(), bindtype.c_str()));
    return 0;
}

// The type must start with MVRGD even when this is called directly. Slots fill in order like the
// PKGFLX list, with the count as the next index.
int CBundleWarden::LoadMVRGDItem(const SharedDefs::ParaArgs& args, const Json& item_n) {
    const std::optional<Entry> e = ReadEntry(args, item_n, kDataTexts);
    if (!e) return SharedDefs::FileCheckErr;
    if (!StartsWith(e->type, "MVRGD")) {
        ModLog().logError(StrFormat("LoadMVRGDItem item bindtype not valid,  %s ", e->type.c_str()));
        return SharedDefs::FileCheckErr;
    }
    const int64_t index = pkginfo.get_valid_mvrgd_imgs_num();
    if (index < 0 || index >= SharedDefs::gMaxMVRGDNum ||
        index >= static_cast<int64_t>(pkginfo.mvrgd_img_list.size())) {
        ModLog().logError(StrFormat("LoadMVRGDItem mvrgd_imgs_valid_num %lld over range", (long long)index));
        return SharedDefs::FileCheckErr;
    }
    CPkgImageItem& slot = pkginfo.mvrgd_img_list[index];
    if (slot.valid == 1) {
        ModLog().logError(StrFormat("LoadMVRGDItem cur_mvrgd_imgs_idx %lld can not assigned", (long long)index));
        return SharedDefs::FileCheckErr;
    }
    // ext_img_flag is set to 0 explicitly, so a reused slot never keeps an earlier external flag.
    Fill(slot, *e, HashStrToByte(e->hash), e->type, int64_t{0});
    pkginfo.set_valid_mvrgd_imgs_num(index + 1);
    ModLog().logDebug(StrFormat("LoadMVRGDItem %lld %s %s", (long long)index, e->file.c_str(), e->type.c_str()));
    return 0;
}

} // namespace BundleWarden
