// The flex image sections "flexfile0".."flexfile19": single-file sections and
// chip-id choice sections, with the rule for forced files that are missing.
#include <memory>
#include <optional>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "CfgGetOpt.h"
#include "FlexLoaders.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// Fills the single shared error-info record, so a later missing forced file overwrites an earlier
// one.
void RecordForcedMissing(const SharedDefs::ParaArgs& args, CfgRecords& rec, const std::string& flexname,
                         const std::string& path) {
    SharedDefs::FlxFLNotExistErrInfo& info = rec.t_flxfile_not_exit_errinfo;
    info.err_val = SharedDefs::ForcedFlexFLNotExistErr;
    info.err_filename = flexname;
    info.err_filepath = path;
    info.err_stepinfo = loaders::LoadStepText(args);
}

// The record of one section from its plain keys; the path is read later.
std::shared_ptr<TFleximg> NewFlexRecord(const IniFile& conf, const std::string& sect) {
    auto img = std::make_shared<TFleximg>();
    img->flexname = sect;
    if (conf.HasOption(sect, "storage_type")) img->opt_storage_type_str = FlexKeyText(conf, sect, "storage_type");
    if (conf.HasOption(sect, "burnaddr"))
        img->burnaddr = CfgGetNumOr(conf, sect, "burnaddr", std::nullopt, "hex", CfgOnBad::Refuse);
    img->bindtype = conf.HasOption(sect, "bindtype") ? FlexKeyText(conf, sect, "bindtype") : "flexfile";
    img->file_optional_or_forced =
        conf.HasOption(sect, "file_optional_or_forced") ? CfgGetBool(conf, sect, "file_optional_or_forced", 0) : 0;
    img->ClrAllChoiceInfo();
    return img;
}

// Steps of a chip-id choice section; 0 or the code that ends the load.
int LoadChoiceSection(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec,
                      const std::shared_ptr<TFleximg>& img) {
    img->choose_path_by_chipid = 1;
    if (int r = LoadFlxChoiceInfo(args, conf, *img)) {
        ParaLog().log(StrFormat("LoadFlxChoiceInfo fail,ret=0x%x", static_cast<unsigned>(r)));
        return r;
    }
    ParaLog().log("LoadFlxByChoice success");
    if (ChkValidForFlxChoc(args, *img) != 1) {
        ParaLog().log("chk_valid_for_choice fail");
        return SharedDefs::ParameterError;
    }
    if (ChkRaiseFlxChocPath(args, rec, *img) != 0) {
        ParaLog().log("ChkRaiseFlxChocPath fail");
        return SharedDefs::ParameterError;
    }
    rec.flexflist->push_back(img);
    ParaLog().logDebug(StrFormat("flexflist.append(%s).", img->flexname.c_str()));
    return 0;
}

} // namespace

// Starts each call with a fresh list and a cleared error record. A section with no filepath is
// skipped silently, unless it chooses by chip id, which refuses the load.
int LoadFlex(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    rec.t_flxfile_not_exit_errinfo.reset();
    rec.flexflist = std::make_shared<SharedDefs::FlexList>();

    for (int index = 0; index < SharedDefs::gMaxDldFileNum; ++index) {
        const std::string sect = StrFormat("flexfile%d", index);
        int64_t choice = 0;
        if (conf.HasOption(sect, "choose_path_by_chipid")) choice = CfgGetBool(conf, sect, "choose_path_by_chipid", 0);
        const bool hasPath = conf.HasOption(sect, "filepath");
        // Choosing by chip id still needs filepath.
        if (choice == 1 && !hasPath) {
            ParaLog().logError(StrFormat("LoadFlex, choose_path_by_chipid %d, but filepath not config",
                                         static_cast<int>(choice)));
            SharedDefs::NoteConfigRefusal("[" + sect + "] has choose_path_by_chipid = 1 and no filepath",
                                          "give [" + sect + "] filepath: the file chosen by chip id, or the first "
                                          "choice", SharedDefs::ParameterError);
            return SharedDefs::ParameterError;
        }
        if (!hasPath) continue;

        const std::shared_ptr<TFleximg> img = NewFlexRecord(conf, sect);
        if (choice == 1) {
            if (int r = LoadChoiceSection(args, conf, rec, img)) return r;
            continue;
        }

        // An unreadable filepath is refused. Any value that is not a string leaves the path unset.
        const CfgValue path = CfgGetOpt(conf, sect, "filepath", CfgValue(), "str", CfgOnBad::Refuse);
        if (const auto* text = std::get_if<std::string>(&path))
            img->filepath = GetImageAbsFile(TransPlatPath(*text));
        else
            img->filepath = std::nullopt;

        // Valid records are appended. An invalid optional one is only logged, and the loop moves
        // on to the next index.
        if (img->valid() == 1) {
            rec.flexflist->push_back(img);
            ParaLog().logDebug(StrFormat("flexflist.append(%s)", sect.c_str()));
            continue;
        }
        const std::string pathText = img->filepath.value_or("None");
        // A forced record is appended anyway and marked lost-but-valid. The function then returns
        // at once, even when ret is 0, so any later flexfile sections go unread.
        if (img->file_optional_or_forced) {
            // burnaddr 0 is logged but does not refuse the load.
            if (img->burnaddr && *img->burnaddr == 0) ParaLog().logError("invalid config, burnaddr 0 not legal");
            const int ret = RaiseForcedFlxNotExistErr(args, rec, *img);
            img->SetLostButForceValid();
            rec.flexflist->push_back(img);
            ParaLog().logError(StrFormat(
                "file_optional_or_forced 1, force appended to flexflist. invalid config, filepath:%s, burnaddr %s",
                pathText.c_str(), loaders::AddrText(img->burnaddr).c_str()));
            // A forced file that is missing ends the reading of flex sections.
            return ret;
        }
        ParaLog().logError(StrFormat("invalid config, filepath:%s, burnaddr %s", pathText.c_str(),
                                     loaders::AddrText(img->burnaddr).c_str()));
    }
    return 0;
}

// Without a package (pkgflag 0) it returns FileNotExistErr and records nothing. With a package it
// records the missing file and its load step, and returns 0.
int RaiseForcedFlxNotExistErr(const SharedDefs::ParaArgs& args, CfgRecords& rec, const TFleximg& fleximg) {
    if (rec.package_info.pkgflag == 0) {
        ParaLog().logError(StrFormat("RaiseForcedFlxNotExistErr raise. pkgflag0, ret 0x%x",
                                     static_cast<unsigned>(SharedDefs::FileNotExistErr)));
        return SharedDefs::FileNotExistErr;
    }
    RecordForcedMissing(args, rec, fleximg.flexname, fleximg.filepath.value_or(""));
    ParaLog().logError(StrFormat("RaiseForcedFlxNotExistErr raise. pkgflag1, select_product_support %d, stepinfo %s",
                                 static_cast<int>(rec.package_info.selinfo.select_product_support),
                                 rec.t_flxfile_not_exit_errinfo.err_stepinfo.c_str()));
    return 0;
}

// Returns 1 only when all of these hold: the section chooses by chip id, its storage type is AP or
// CP flash, burnaddr is set and nonzero, and at least one choice is listed. Every other case
// returns 0.
int ChkValidForFlxChoc(const SharedDefs::ParaArgs& /*args*/, const TFleximg& fleximg) {
    const char* name = fleximg.flexname.c_str();
    if (fleximg.choose_path_by_chipid != 1) return 0;
    // The caller refuses the section: the cause is noted for the closing line.
    if (fleximg.IsOptStorTypeForAP() != 1 && fleximg.IsOptStorTypeForCP() != 1) {
        ParaLog().logError(StrFormat("flexname %s, choice image should be in ap or cp flash", name));
        SharedDefs::NoteConfigRefusal("[" + fleximg.flexname + "] storage_type \"" + fleximg.opt_storage_type_str +
                                          "\" is no flash: a file chosen by chip id is burned into a flash",
                                      "set storage_type to ap_flash or cp_flash under [" + fleximg.flexname + "]",
                                      SharedDefs::ParameterError);
        return 0;
    }
    if (!fleximg.burnaddr || *fleximg.burnaddr == 0) {
        ParaLog().logError(StrFormat("flexname %s, address choice image should not be 0", name));
        SharedDefs::NoteConfigRefusal("[" + fleximg.flexname + "] burnaddr is 0 or not given: a file chosen by chip "
                                      "id is burned at its burnaddr",
                                      "give [" + fleximg.flexname + "] the burnaddr of its file in the flash",
                                      SharedDefs::ParameterError);
        return 0;
    }
    // Unlike the two checks above, an empty choice list notes no refusal cause.
    if (fleximg.flx_choice_item_list.empty()) {
        ParaLog().logError(StrFormat("flexname %s, no valid choice configured", name));
        return 0;
    }
    return 1;
}

// Returns 0 without checking paths when the section is not forced. Otherwise it checks the choice
// paths in order and stops at the first missing one. The outcome for a missing path follows the
// same pkgflag rule as RaiseForcedFlxNotExistErr.
int ChkRaiseFlxChocPath(const SharedDefs::ParaArgs& args, CfgRecords& rec, TFleximg& fleximg) {
    const char* name = fleximg.flexname.c_str();
    if (fleximg.file_optional_or_forced != 1) return 0;
    if (fleximg.flx_choice_item_list.empty()) {
        ParaLog().logError(StrFormat("ChkRaiseFlxChocPath flexname %s fail, file list len 0", name));
        // A forced section with no choices is treated as a missing file, whatever pkgflag holds.
        return SharedDefs::FileNotExistErr;
    }
    std::optional<std::string> missing;
    for (std::size_t i = 0; i < fleximg.flx_choice_item_list.size(); ++i) {
        const std::string& path = fleximg.flx_choice_item_list[i].second;
        if (!loaders::PathExists(path)) {
            ParaLog().logError(StrFormat("ChkRaiseFlxChocPath flexname %s, %d:%s, file not exist", name,
                                         static_cast<int>(i), path.c_str()));
            missing = path;
            break;
        }
        ParaLog().log(
            StrFormat("ChkRaiseFlxChocPath flexname %s, %d:%s, file exist", name, static_cast<int>(i), path.c_str()));
    }
    if (!missing) {
        ParaLog().logError(StrFormat("ChkRaiseFlxChocPath flexname %s pass", name));
        return 0;
    }
    if (rec.package_info.pkgflag == 0) {
        ParaLog().logError(StrFormat("ChkRaiseFlxChocPath raise. pkgflag0, ret 0x%x",
                                     static_cast<unsigned>(SharedDefs::FileNotExistErr)));
        return SharedDefs::FileNotExistErr;
    }
    RecordForcedMissing(args, rec, fleximg.flexname, *missing);
    // With a package, the section is kept and marked lost-but-valid, so the caller still appends
    // it.
    fleximg.SetFlxChocLostButFrcValid();
    ParaLog().logError(StrFormat("ChkRaiseFlxChocPath raise. pkgflag1, select_product_support %d, stepinfo %s",
                                 static_cast<int>(rec.package_info.selinfo.select_product_support),
                                 rec.t_flxfile_not_exit_errinfo.err_stepinfo.c_str()));
    return 0;
}

} // namespace SetupArgs
