#include "front/OfflineTools.h"

#include <filesystem>
#include <mutex>

#include "BurnCore/ImageLookups.h"
#include "Image/ImageInfo.h"
#include "setup/ImageSet.h"
#include "setup/ToolState.h"
#include "setup/UnconfiguredImage.h"
#include "setup/Utilities.h"
#include "CurveKeys/KeyArgs.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyGen.h"
#include "OtpBuilder/EFuseXmlCfg.h"
#include "OtpBuilder/EFuseXMLClass.h"
#include "OtpBuilder/Generate.h"
#include "OtpBuilder/Validator.h"
#include "OtpBuilder/XmlDocument.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

namespace {

// The one check of a file a command writes, before anything is written
// (the output door, SharedDefs::ClaimOutput): refused on a file of the run,
// logged as the command's refusal, with the cause left for its closing line.
bool OutputRefused(const char* cmd, const SharedDefs::OutputClaim& out, const SharedDefs::ParaArgs& args,
                   const std::vector<SharedDefs::RunInput>& reads) {
    SharedDefs::OutputClaim claim = out;
    claim.record = &args;
    claim.inputs = reads;
    const std::string clash = SharedDefs::ClaimOutput(claim);
    if (clash.empty()) return false;
    Log().logError(SharedDefs::StrFormat("%s refused, nothing written: %s", cmd, clash.c_str()));
    return true;
}

// The files every image record of the set reads, with their roles.
std::vector<SharedDefs::RunInput> ImageFiles() {
    const ImageListsPtr images = ToolState::Instance().Images();
    return images ? ImageRunInputs(*images) : std::vector<SharedDefs::RunInput>{};
}

// A stopped offline command (Ctrl+C, SIGTERM, SIGHUP, a host's break) ends
// at once and writes nothing: the reader gives up a file at a stop (a long
// hash of a body included, and a staged output goes with the throw), and
// each command looks for the stop once more right before it writes.
void StopBeforeWrite() {
    if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
}

// The command's result: the break's code once a stop ended it or made a
// step fail after it.
template <class Work>
int UntilStopped(const char* cmd, Work&& work) {
    // A stop a command before took on this thread is not this one's: only
    // what came since the command began counts.
    SharedDefs::ResetUserBreak();
    try {
        const int ret = work();
        if (ret == 0 || !SharedDefs::UserBreakTaken()) return ret;
    } catch (const SharedDefs::UserBreak&) {
    }
    Log().logError(
        SharedDefs::StrFormat("%s broken off by %s, nothing written", cmd, SharedDefs::BreakCause().c_str()));
    return SharedDefs::DownloadBreakError;
}

// An eFuse XML or schema the generator cannot use is the operator's to mend:
// the command ends with its cause (the file, and the line where the parser
// tells it) and what to write, for its closing line. A stop while the file
// was read is no fault of the file.
int EfuseFileRefused(const char* cmd, const std::string& cause, const std::string& hint) {
    if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
    Log().logError(SharedDefs::StrFormat("%s refused, nothing written: %s", cmd, cause.c_str()));
    SharedDefs::NoteConfigRefusal(cause, hint, SharedDefs::FileCheckErr);
    return SharedDefs::FileCheckErr;
}

template <class Work>
int WithEfuseFiles(const char* cmd, const std::string& xmlfile, Work&& work) {
    try {
        return work();
    } catch (const OtpBuilder::XmlLimitError& e) {
        return EfuseFileRefused(cmd, e.what(),
                                "shorten it: the eFuse XML needs no comment, text or attribute value that long; then "
                                "run the command again");
    } catch (const OtpBuilder::XmlParseError& e) {
        return EfuseFileRefused(cmd, e.what(),
                                "write the file as well-formed XML (every element closed, in order, the text "
                                "escaped) and run the command again");
    } catch (const OtpBuilder::SchemaBuildError& e) {
        return EfuseFileRefused(cmd, std::string("no XML schema: ") + e.what(),
                                "name the eFuse schema (efuse_config.xsd) with --xsdfile");
    } catch (const OtpBuilder::ValueError& e) {
        return EfuseFileRefused(cmd, xmlfile + ": " + e.what(), "write a value of the form the element takes");
    }
}

int GenKeyFiles(SharedDefs::ParaArgs& args) {
    // A configured key file of the kind made may be made here while it is
    // absent, never another input. Existing key files are never overwritten:
    // the key component refuses them with FileCheckErr, and the caller
    // learns that no key was made.
    using SharedDefs::OutputRole;
    const std::vector<SharedDefs::OutputClaim> keys =
        args.use_key_union == 1
            ? std::vector<SharedDefs::OutputClaim>{{args.gkeyfile, OutputRole::Key, "union"}}
            : std::vector<SharedDefs::OutputClaim>{{args.gprivkeyfile, OutputRole::Key, "private"},
                                                   {args.gpubkeyfile, OutputRole::Key, "public"}};
    const std::vector<SharedDefs::RunInput> reads = ImageFiles();
    for (const SharedDefs::OutputClaim& key : keys)
        if (OutputRefused("genkey", key, args, reads)) return SharedDefs::ParameterError;
    StopBeforeWrite();
    const auto keyArgs = CurveKeys::KeyArgsFrom(args);
    if (args.use_key_union == 1) return CurveKeys::GenKeyUnionGeneral(keyArgs, args.gkeyfile);
    return CurveKeys::GenKeyPairGeneral(keyArgs, args.gprivkeyfile, args.gpubkeyfile);
}

int GenKeySource(SharedDefs::ParaArgs& args) {
    // Without --input the configured key is read, an input of the run already.
    if (OutputRefused("genkeycsrc", {args.output, SharedDefs::OutputRole::KeySource, ""}, args,
                      {{args.input, SharedDefs::InputRole::CommandInput}}))
        return SharedDefs::ParameterError;
    // The key component looks for the stop once it has read the key.
    return CurveKeys::GenKeyCSrcFile(CurveKeys::KeyArgsFrom(args));
}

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

int GenHeadFile(SharedDefs::ParaArgs& args) {
    Log().logDebug(SharedDefs::StrFormat("genimghd %s", args.imgtype.c_str()));
    const auto rec = GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        Log().logError(SharedDefs::StrFormat("genimghd: GetGLImgInfoByType fail, args.imgtype=%s", args.imgtype.c_str()));
        const SetupArgs::AbsentKey why =
            UnconfiguredImage(args, args.imgtype, ImageTypes(GetGLImgInfoByType, args));
        SharedDefs::NoteConfigRefusal("genimghd " + args.imgtype + ": " + why.text, why.hint,
                                      SharedDefs::UnknownImageError);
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
    // of the run the header may replace (the door's table), and only while
    // no other role reads it.
    const std::vector<SharedDefs::RunInput> reads = ImageFiles();
    const auto mayWrite = [&](const std::string& headfile) {
        if (OutputRefused("genimghd", {headfile, SharedDefs::OutputRole::Head, rec->GetImgType()}, args, reads))
            return SharedDefs::ParameterError;
        StopBeforeWrite();
        return 0;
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

} // namespace

int genkey(SharedDefs::ParaArgs& args) {
    return UntilStopped("genkey", [&] { return GenKeyFiles(args); });
}

int genkeycsrc(SharedDefs::ParaArgs& args) {
    return UntilStopped("genkeycsrc", [&] { return GenKeySource(args); });
}

int genimghd(SharedDefs::ParaArgs& args) {
    return UntilStopped("genimghd", [&] { return GenHeadFile(args); });
}

// The generator looks for the stop while it reads and before it writes.
int otpbuilder(SharedDefs::ParaArgs& args) {
    return UntilStopped("otpbuilder", [&] {
        return WithEfuseFiles("otpbuilder", args.xmlfile, [&] { return OtpBuilder::Generate(args); });
    });
}

int cfgtoxml(SharedDefs::ParaArgs& args) {
    return UntilStopped("cfgtoxml", [&] {
        return WithEfuseFiles("cfgtoxml", args.xmlfile, [&] { return OtpBuilder::CfgToXml(args); });
    });
}

} // namespace BurnCore
