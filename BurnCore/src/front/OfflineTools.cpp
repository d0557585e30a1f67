#include "front/OfflineTools.h"

#include <filesystem>
#include <mutex>

#include "BurnCore/ImageLookups.h"
#include "Image/ImageInfo.h"
#include "setup/ImageSet.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "CurveKeys/KeyArgs.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyGen.h"
#include "OtpBuilder/EFuseXmlCfg.h"
#include "OtpBuilder/Generate.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

namespace {

// The one check of a file a command writes, before anything is written
// (SharedDefs::ClaimCommandOutput): refused on an input of the run, logged
// as the command's refusal, with the cause left for its closing line.
bool OutputRefused(const char* cmd, const std::string& output, const SharedDefs::ParaArgs& args,
                   const std::vector<std::string>& reads, const std::vector<std::string>& remakes = {}) {
    const std::string clash = SharedDefs::ClaimCommandOutput(output, args, reads, remakes);
    if (clash.empty()) return false;
    Log().logError(SharedDefs::StrFormat("%s refused, nothing written: %s", cmd, clash.c_str()));
    return true;
}

// What every image record of the set reads (bodies, signed raw heads) and
// the heads of all records but own: an output that remakes a configured key
// or head never lands on an image's file that shares its name.
std::vector<std::string> ImageFiles(const Image::ImageInfo* own) {
    std::vector<std::string> files;
    const ImageListsPtr images = ToolState::Instance().Images();
    if (!images) return files;
    for (const ImgList* list : {&images->imglist, &images->fleximglist, &images->pkgflximglist})
        for (const ImgPtr& img : *list) {
            if (!img) continue;
            files.push_back(img->GetBodyPath());
            files.push_back(img->GetSignRawHd());
            if (img.get() != own) files.push_back(img->GetHeadPath());
        }
    return files;
}

std::vector<std::string> ConfiguredKeys(const SharedDefs::ParaArgs& args) {
    return {args.keyfile, args.keyfilebl, args.privkeyfile, args.pubkeyfile, args.privkeyfilebl, args.pubkeyfilebl};
}

} // namespace

int genkey(SharedDefs::ParaArgs& args) {
    // The key files the configuration names may be made here, never another
    // input. Existing key files are never overwritten: the key component
    // refuses them with FileCheckErr, and the caller learns that no key was
    // made.
    const std::vector<std::string> keys = args.use_key_union == 1
                                              ? std::vector<std::string>{args.gkeyfile}
                                              : std::vector<std::string>{args.gprivkeyfile, args.gpubkeyfile};
    const std::vector<std::string> reads = ImageFiles(nullptr);
    for (const std::string& key : keys)
        if (OutputRefused("genkey", key, args, reads, ConfiguredKeys(args))) return SharedDefs::ParameterError;
    const auto keyArgs = CurveKeys::KeyArgsFrom(args);
    if (args.use_key_union == 1) return CurveKeys::GenKeyUnionGeneral(keyArgs, args.gkeyfile);
    return CurveKeys::GenKeyPairGeneral(keyArgs, args.gprivkeyfile, args.gpubkeyfile);
}

int genkeycsrc(SharedDefs::ParaArgs& args) {
    // Without --input the configured key is read, an input of the run already.
    if (OutputRefused("genkeycsrc", args.output, args, {args.input})) return SharedDefs::ParameterError;
    return CurveKeys::GenKeyCSrcFile(CurveKeys::KeyArgsFrom(args));
}

namespace {

// A head file of these images is burned where it says, its address checked
// against the flash windows; the head takes its section's burnaddr.
// Address 0, what a section without one gives, is refused there unless a
// window holds it: said now, while the operator can still set the address.
void NoteUnburnableHead(const std::string& type, const Image::ImageInfo& rec, const SetupArgs::IniFile* conf) {
    if (type != "bootloader" && type != "bootld2" && type != "system") return;
    const auto head = rec.GetImghd();
    if (!head || head->imgbody.burnaddr != 0) return;
    const auto near = SetupArgs::NearKeyStanding(conf, type, "burnaddr");
    const std::string give =
        near ? near->hint : SharedDefs::StrFormat("give [%s] a burnaddr inside the flash window of its storage",
                                                  type.c_str());
    Log().logWarn(SharedDefs::StrFormat(
        "genimghd %s: the head carries burn address 0 (section[%s] option[burnaddr], 0 when not given%s); a burn "
        "with this head file is refused unless a flash window holds address 0: %s and make the head file again",
        type.c_str(), type.c_str(), near ? ("; " + near->text).c_str() : "", give.c_str()));
}

} // namespace

int genimghd(SharedDefs::ParaArgs& args) {
    Log().logDebug(SharedDefs::StrFormat("genimghd %s", args.imgtype.c_str()));
    const auto rec = GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        Log().logError(SharedDefs::StrFormat("genimghd: GetGLImgInfoByType fail, args.imgtype=%s", args.imgtype.c_str()));
        return SharedDefs::UnknownImageError;
    }
    args.imgid = rec->GetImgId();
    if (rec->GetBodyPath().empty()) {
        // No body named: a key or section the configuration lacks, or spells
        // otherwise; named so, not as a file to look for.
        if (const auto absent = SetupArgs::DescribeAbsentImageFile(args.cur_conf_parsed.get(), args.imgtype)) {
            const std::string text = "genimghd " + args.imgtype + ": no image file is configured: " + absent->text;
            Log().logError(text);
            SharedDefs::NoteConfigRefusal(text, absent->hint, SharedDefs::FileNotExistErr);
            return SharedDefs::FileNotExistErr;
        }
    }
    // The head file the configuration names for this image is the one file
    // of the run the header may replace.
    std::vector<std::string> reads = ImageFiles(rec.get());
    for (std::string& key : ConfiguredKeys(args)) reads.push_back(std::move(key));
    const auto mayWrite = [&](const std::string& headfile) {
        return OutputRefused("genimghd", headfile, args, reads, {rec->GetHeadPath()}) ? SharedDefs::ParameterError
                                                                                       : 0;
    };
    // The record is shared with the lines; header work on it is serialised.
    std::lock_guard lk(ToolState::Instance().ImgLock());
    const int ret = rec->GenImghdForce(args, mayWrite);
    if (ret == 0) {
        NoteUnburnableHead(args.imgtype, *rec, args.cur_conf_parsed.get());
        return 0;
    }
    // The record holds its paths as the load joined them: a missing file was
    // looked up where the load's rule put it.
    SharedDefs::NoteFileLookup(
        SetupArgs::ConfiguredFileLookup(args.imgtype == "agentboot" && args.ag_from_tool_folder == 1));
    return ret;
}

int otpbuilder(SharedDefs::ParaArgs& args) { return OtpBuilder::Generate(args); }

int cfgtoxml(SharedDefs::ParaArgs& args) { return OtpBuilder::CfgToXml(args); }

} // namespace BurnCore
