// The loading stages of the image-info file: every image entry, the package
// data entries alone, the tool version and the carried arguments. Each stage
// reads the whole file again and sets its loaded flag only on success.
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "FileFacts.h"
#include "Journal/ExceptionHook.h"
#include "JsonValues.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Formats for one stage's log lines: missing takes the path and the reason, failed and unknown
// take the path only.
struct StageTexts {
    const char* name;
    const char* missing; // warning, with the path and what it is
    const char* failed;  // error, with the path
    const char* unknown; // error, with the path
    bool critical;       // a critical line describes an ordinary failure
};

// The frame every stage shares: the file must be a regular file; reading and
// interpreting it either succeeds with the body's result or ends the stage
// with FileCheckErr.
template <typename Body>
int RunStage(const SharedDefs::ParaArgs& args, const StageTexts& texts, Body&& body) {
    // Every stage reads this same path and parses the whole file again.
    const std::string& path = args.arg_chk_info_path;
    // An unusable path returns FileNotExistErr. This code differs from the FileCheckErr that every
    // read or content failure returns.
    if (const std::string why = UnusableInput(path); !why.empty()) {
        ModLog().logWarn(StrFormat(texts.missing, path.c_str(), why.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    try {
        // The body's result passes through unchanged: 0, or the first nonzero code from its work.
        // Anything thrown while reading the file or inside the body lands in the handlers below.
        return body(ReadJsonObjectFile(path));
    } catch (const std::exception& failure) {
        ModLog().logError(StrFormat(texts.failed, path.c_str()));
        // Logs the cause and notes a configuration refusal, with advice, under FileCheckErr.
        LogUnusableInfoFile(texts.name, path, failure);
        // Of the four stages, only PkgLoadToolVerInfo sets critical.
        if (texts.critical)
            ModLog().logCritical("\n A fatal error occurred: " + Journal::DescribeException(failure));
    } catch (...) {
        // A throw that is not a std::exception gets only this line, with no cause and no refusal
        // note.
        ModLog().logError(StrFormat(texts.unknown, path.c_str()));
    }
    return SharedDefs::FileCheckErr;
}

// at() throws if "imageinfo" is missing. That exception derives from std::exception, so RunStage
// refuses the file just as it does for a non-array.
const Json& ImageArray(const Json& top) {
    const Json& list = top.at("imageinfo");
    if (!list.is_array()) throw std::invalid_argument("\"imageinfo\" is not an array");
    return list;
}

} // namespace

// Loads every image entry in file order. The first nonzero code from LoadImageItem ends the stage,
// and the prim loaded flag then stays unset.
int CBundleWarden::PkgLoadPrimInfo(const SharedDefs::ParaArgs& args) {
    static const StageTexts texts{"PkgLoadPrimInfo", "PkgLoadPrimInfo fail,  %s %s", "PkgLoadPrimInfo except, path %s ",
                                  "PkgLoadPrimInfo unknown except, path %s ", false};
    return RunStage(args, texts, [&](const Json& top) {
        // An empty array loads nothing, yet it still counts as success and sets the flag.
        for (const Json& entry : ImageArray(top))
            if (const int ret = LoadImageItem(args, entry)) return ret;
        ModLog().log("PkgLoadPrimInfo finish");
        pkginfo.SetPrimLoaded();
        return 0;
    });
}

// Loads only the entries whose type starts with "MVRGD", then sets the MVR loaded flag.
int CBundleWarden::PkgLoadPrimMVRGOnly(const SharedDefs::ParaArgs& args) {
    static const StageTexts texts{"PkgLoadPrimMVRGOnly", "PkgLoadPrimMVRGOnly fail,  %s %s",
                                  "PkgLoadPrimMVRGOnly except, path %s ",
                                  "PkgLoadPrimMVRGOnly unknown except, path %s ", false};
    return RunStage(args, texts, [&](const Json& top) {
        int count = 0;
        for (const Json& entry : ImageArray(top)) {
            // Every entry needs a text "type", including entries that are then skipped; a missing
            // or non-text type refuses the whole file.
            const Json& type = entry.at("type");
            if (!type.is_string()) throw std::invalid_argument("\"type\" is not a text");
            // rfind at position 0 is a prefix test: "MVRGD2" is loaded, "XMVRGD" is skipped.
            if (type.get_ref<const std::string&>().rfind("MVRGD", 0) != 0) continue;
            ++count;
            if (const int ret = LoadImageItem(args, entry)) return ret;
        }
        // count holds only the entries handed to LoadImageItem, not the whole array.
        ModLog().log(StrFormat("PkgLoadPrimMVRGOnly %d items finish", count));
        pkginfo.SetPrimMvrLoaded();
        return 0;
    });
}

int CBundleWarden::PkgLoadToolVerInfo(const SharedDefs::ParaArgs& args) {
    static const StageTexts texts{"PkgLoadToolVerInfo", "PkgLoadToolVerInfo fail,  %s %s",
                                  "PkgLoadToolVerInfo except, path %s ",
                                  "PkgLoadToolVerInfo unknown except, path %s ", true};
    return RunStage(args, texts, [&](const Json& top) {
        if (top.contains("version")) {
            // A decimal text; a JSON number is not accepted.
            const Json& v = top.at("version");
            if (!v.is_string()) throw std::invalid_argument("\"version\" is not a text: " + RenderJson(v));
            // A text that does not parse and a value with no 64-bit form are refused with the same
            // message.
            const auto parsed = SharedDefs::ParseNumberText(v.get_ref<const std::string&>(), SharedDefs::kDecimalText);
            if (!parsed || !parsed->Int64()) throw std::invalid_argument("\"version\" is not a decimal integer");
            const int64_t version = *parsed->Int64();
            ModLog().log(StrFormat("PkgLoadToolVerInfo tool version %lld", static_cast<long long>(version)));
            pkginfo.SetPToolVerNumber(version);
            // CfgStat records whether a version was given (1) or absent (0). The loaded flag below
            // is set in both cases.
            pkginfo.SetPToolVerCfgStat(1);
        } else {
            pkginfo.SetPToolVerCfgStat(0);
            ModLog().logWarn("PkgLoadToolVerInfo version not exist");
        }
        pkginfo.SetPToolVerLoaded();
        return 0;
    });
}

int CBundleWarden::PkgLoadCargInfo(const SharedDefs::ParaArgs& args) {
    static const StageTexts texts{"PkgLoadCargInfo", "PkgCarriedArg fail,  %s %s", "PkgCarriedArg except, path %s ",
                                  "PkgCarriedArg unknown except, path %s ", false};
    return RunStage(args, texts, [&](const Json& top) {
        if (top.contains("pkgarg")) {
            // The "finish" line is logged even when LoadCarriedArg fails. A failure returns before
            // CfgStat and the loaded flag are set.
            const int ret = LoadCarriedArg(top.at("pkgarg"));
            ModLog().log("PkgLoadCargInfo finish");
            if (ret != 0) return ret;
            pkginfo.SetCargCfgStat(1);
        } else {
            pkginfo.SetCargCfgStat(0);
            // Without "pkgarg", the sync mode defaults to drawing from the package and CfgStat 0
            // is recorded; PkgChkExtOnly takes this as the default draw mode.
            pkginfo.SetCargSyncMode(SharedDefs::SynIniCfgBinsDrawFromPkg);
            ModLog().logWarn("PkgLoadCargInfo not exist, default sync draw mode");
        }
        pkginfo.SetCargLoaded();
        return 0;
    });
}

// Both values are checked before either is stored.
int CBundleWarden::LoadCarriedArg(const Json& pkgcarg_data) {
    // Exceptions are caught here, so none reaches RunStage: this function logs them itself and
    // returns FileCheckErr.
    try {
        if (!pkgcarg_data.is_object())
            throw std::invalid_argument("key pkgarg: an object is needed, got " + RenderJson(pkgcarg_data));
        // A missing pkgmode is refused without an exception, so no cause line from
        // JsonFailureCause is written.
        if (!pkgcarg_data.contains("pkgmode")) {
            ModLog().logError("LoadCarriedArg  pkgmode not exist");
            return SharedDefs::FileCheckErr;
        }
        // The full int64 range accepts any JSON integer up to INT64_MAX. A larger unsigned value
        // is out of range, and a float or a text throws.
        const int64_t mode = JsonIntegerIn(pkgcarg_data.at("pkgmode"), INT64_MIN, INT64_MAX, "pkgmode");
        std::optional<std::string> product;
        if (pkgcarg_data.contains("productname")) {
            const Json& name = pkgcarg_data.at("productname");
            if (!name.is_string())
                throw std::invalid_argument("key productname: a text is needed, got " + RenderJson(name));
            product = name.get<std::string>();
        }
        pkginfo.pkgcarg.pkg_sync_mode = mode;
        // When "productname" is absent, the name already stored is left as it was.
        if (product) pkginfo.pkgcarg.product_name = *product;
        // Keys other than the two read are only warned about and never refuse the file.
        for (const auto& [key, value] : pkgcarg_data.items())
            if (key != "pkgmode" && key != "productname")
                ModLog().logWarn(StrFormat("LoadCarriedArg un parsed key %s", key.c_str()));
        return 0;
    } catch (const std::exception& failure) {
        ModLog().logError(StrFormat("LoadCarriedArg  except,  %s ", RenderJson(pkgcarg_data).c_str()));
        // The key and what is wrong with its value.
        ModLog().logError("LoadCarriedArg pkgarg cannot be used: " + JsonFailureCause(failure));
        return SharedDefs::FileCheckErr;
    }
}

} // namespace BundleWarden
