#include "setup/UnconfiguredImage.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "setup/FlashSpecImages.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/NearName.h"

namespace BurnCore {

namespace {

// A flex section's type: "flexfile" or "pkgflx" and its number.
bool FlexType(const std::string& imgtype) {
    const auto& read = SetupArgs::ReadSections();
    return (imgtype.starts_with("flexfile") || imgtype.starts_with("pkgflx")) &&
           std::find(read.begin(), read.end(), imgtype) != read.end();
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

SetupArgs::AbsentKey UnknownType(const std::string& imgtype, const std::vector<std::string>& types) {
    if (const auto near = SharedDefs::NearName(imgtype, types, {}))
        return {"the configuration has " + *near + ": a typo?", "name the image type " + *near};
    if (types.empty()) return {"the configuration has no image", "load a configuration that names the image"};
    return {"the configuration's image types are " + Joined(types), "name one of these image types"};
}

// Why a flex section with a filepath key makes no image, as the load judged
// it: no burnaddr (or a key standing in its place), an empty filepath, a
// file that is not there; none when the section shows none of these.
std::optional<SetupArgs::AbsentKey> FlexCause(const SetupArgs::IniFile& conf, const std::string& section,
                                              const std::string& file) {
    // A package flex file of an eFuse binding is burned without an address.
    const bool noAddress = section.starts_with("pkgflx") && conf.HasOption(section, "bindtype") &&
                           SharedDefs::TrimBlanks(conf.GetRaw(section, "bindtype")).starts_with("PKGFLXEF");
    if (!noAddress && !conf.HasOption(section, "burnaddr")) {
        if (const auto near = SetupArgs::NearKeyStanding(&conf, section, "burnaddr"))
            return SetupArgs::AbsentKey{"[" + section + "] has no burnaddr; " + near->text, near->hint};
        return SetupArgs::AbsentKey{"[" + section + "] has no burnaddr",
                                    "give [" + section + "] burnaddr: the address of its file in the flash"};
    }
    std::string path;
    try {
        path = conf.Get(section, "filepath");
    } catch (const std::exception&) {
        return std::nullopt; // the load refused the value, and said so
    }
    if (SharedDefs::TrimBlanks(path).empty())
        return SetupArgs::AbsentKey{"[" + section + "] filepath is empty",
                                    "give [" + section + "] filepath the path of the image file"};
    try {
        // As the load takes it: a flex file's "\" is turned, a package flex
        // file's is not.
        if (section.starts_with("flexfile")) path = SetupArgs::TransPlatPath(path);
        path = SetupArgs::GetImageAbsFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The load takes any file that is there; one that is there but cannot
    // be used is refused later, by its own words.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return std::nullopt;
    const std::string problem = SharedDefs::InputProblem(path);
    if (problem.empty()) return std::nullopt;
    return SetupArgs::AbsentKey{"[" + section + "] filepath " + path + " " + problem,
                                "check [" + section + "] filepath: a relative path starts at the folder of " + file};
}

SetupArgs::AbsentKey Cause(const SharedDefs::ParaArgs& args, const std::string& imgtype,
                           const std::vector<std::string>& types) {
    const SetupArgs::IniFile* conf = args.cur_conf_parsed.get();
    const std::string file = SetupArgs::GetTopCfgFile().value_or("config.ini");
    // What the load's lines tell, where the configuration's names do not.
    const SetupArgs::AbsentKey unsaid{"", "check [" + imgtype + "] in " + file +
                                              ": the load's lines say why it makes no image"};
    // The second bootloader is burned only with its section, which the
    // switch under [control] must agree with.
    if (imgtype == "bootld2") {
        if (conf && conf->HasSection(imgtype))
            return {"[control] bootloader2_support is not 1", "set bootloader2_support = 1 under [control]"};
        SetupArgs::AbsentKey absent = SetupArgs::DescribeAbsentKey(conf, file, imgtype, "blpath");
        absent.hint += ", and bootloader2_support = 1 under [control]";
        return absent;
    }
    if (imgtype == "cp_system") {
        if (args.cp_sys_biname.empty()) return SetupArgs::DescribeAbsentKey(conf, file, imgtype, "cp_syspath");
        if (!CpSystemListed(args))
            return {"[storage_cfg] lists cp_system in neither ap_flash_spec_images nor cp_flash_spec_images",
                    "add cp_system to [storage_cfg] ap_flash_spec_images, or to cp_flash_spec_images with cp_flash "
                    "in opt_storage_list"};
        return unsaid;
    }
    // The other main images always have their records.
    if (imgtype == "agentboot" || imgtype == "bootloader" || imgtype == "system") return unsaid;
    if (FlexType(imgtype)) {
        if (!conf || !conf->HasOption(imgtype, "filepath"))
            return SetupArgs::DescribeAbsentKey(conf, file, imgtype, "filepath");
        return FlexCause(*conf, imgtype, file).value_or(unsaid);
    }
    return UnknownType(imgtype, types);
}

} // namespace

SetupArgs::AbsentKey UnconfiguredImage(const SharedDefs::ParaArgs& args, const std::string& imgtype,
                                       const std::vector<std::string>& types) {
    SetupArgs::AbsentKey why = Cause(args, imgtype, types);
    const std::string none = "no image of type \"" + imgtype + "\" is configured";
    why.text = why.text.empty() ? none : none + " (" + why.text + ")";
    return why;
}

std::vector<std::string> ImageTypes(const std::function<ImgPtr(const std::string&)>& lookup,
                                    const SharedDefs::ParaArgs& args) {
    std::vector<std::string> types;
    for (const std::string& name : SetupArgs::ReadSections()) {
        if (name != "agentboot" && name != "bootloader" && name != "bootld2" && name != "system" &&
            name != "cp_system" && !FlexType(name))
            continue;
        if (name == "bootld2" && args.bootloader2_support != 1) continue;
        if (lookup(name)) types.push_back(name);
    }
    return types;
}

} // namespace BurnCore
