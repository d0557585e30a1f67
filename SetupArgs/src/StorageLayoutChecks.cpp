// The storage layout as a whole, checked once every section is read, so that
// a layout the board cannot use is refused before any command runs: the
// storages and images its lists name, the flash windows (FlashWindowChecks.h)
// and the CP flash size an image needs. The checks see the sizes as the board
// is told them (whole MB), as every window check after the load does.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CfgLoadLog.h"
#include "FlashWindowChecks.h"
#include "LoadSteps.h"
#include "LoaderUtil.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SetupArgs/FlexRecords.h"
#include "StoreKinds/StorKinds.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

unsigned long long U(int64_t v) { return static_cast<unsigned long long>(v); }

using Origin = SharedDefs::LayoutOrigin;

// A storage the tool knows by name: the two flashes, plain memory, an
// external storage.
bool KnownStorage(const std::string& word) {
    return word == SharedDefs::StorTpStrAp || word == SharedDefs::StorTpStrCp || word == SharedDefs::StorTpStrLegacy ||
           StoreKinds::ChkEFStorTypeStrForExtStor(word) == 1;
}

bool HasPrefixAndMore(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// An image type of this configuration: a main image, or a flex or package
// flex image by the type rule the burn flows use.
bool KnownImage(const std::string& name) {
    static const std::set<std::string> kMain = {"agentboot", "bootloader", "bootld2", "system",
                                                std::string(SharedDefs::FlashSpecCpSystem)};
    return kMain.count(name) || HasPrefixAndMore(name, "flexfile") || HasPrefixAndMore(name, "pkgflx");
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(" \t", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// Every word of opt_storage_list names a storage, once: the layout reads the
// CP flash as present only when "cp_flash" stands once, the burn whenever it
// stands at all, so a second one would make them disagree.
bool StoragesKnown(const CfgRecords& r) {
    const StorageCfg& sc = r.storage_cfg;
    const Origin at = LayoutOriginOf(r, "opt_storage_list", "storages");
    std::vector<std::string> seen;
    for (const std::string& word : Words(sc.opt_storage_list)) {
        if (!KnownStorage(word)) {
            RefuseConfig(StrFormat("invalid config, %s value \"%s\": \"%s\" is not a storage", at.Line().c_str(),
                                   sc.opt_storage_list.c_str(), word.c_str()),
                         StrFormat("write %s as the board's storages separated by blanks: ap_flash, cp_flash, "
                                   "and EF or EFID with two digits for an external storage",
                                   at.fix.c_str()));
            return false;
        }
        if (std::find(seen.begin(), seen.end(), word) != seen.end()) {
            RefuseConfig(StrFormat("invalid config, %s value \"%s\": \"%s\" stands twice", at.Line().c_str(),
                                   sc.opt_storage_list.c_str(), word.c_str()),
                         StrFormat("name each storage once in %s", at.fix.c_str()));
            return false;
        }
        seen.push_back(word);
    }
    return true;
}

// An empty name (a key with no value, two blanks in a row) keeps the
// meaning the lists give it; any other name must be an image.
bool ImagesKnown(const CfgRecords& r, const std::vector<std::string>& names, const char* key) {
    const Origin at = LayoutOriginOf(r, key, key);
    for (const std::string& name : names) {
        if (name.empty() || KnownImage(name)) continue;
        std::string value;
        for (std::size_t i = 0; i < names.size(); ++i) value += (i ? " " : "") + names[i];
        RefuseConfig(StrFormat("invalid config, %s value \"%s\": \"%s\" is not an image", at.Line().c_str(),
                               value.c_str(), name.c_str()),
                     StrFormat("write %s as image names separated by blanks (cp_system is the one these lists "
                               "place; others are bootloader, bootld2, system, flexfile<n>, pkgflx<n>)",
                               at.fix.c_str()));
        return false;
    }
    return true;
}

bool Contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The image this configuration burns into the CP flash, "" when none: the
// CP system image routed there and not skipped, or a flex or package flex
// image whose storage is the CP flash.
std::string ImageOnCpFlash(const CfgRecords& r) {
    if (Contains(r.storage_cfg.cp_flash_spec_images, SharedDefs::FlashSpecCpSystem) &&
        r.cp_sysimg.cp_sysskip.value_or(0) == 0)
        return std::string(SharedDefs::FlashSpecCpSystem);
    if (r.flexflist.get())
        for (const auto& img : *r.flexflist)
            if (img && img->IsOptStorTypeForCP() == 1) return img->flexname;
    if (r.pkgflxf_list.get())
        for (const auto& img : *r.pkgflxf_list)
            if (img && img->opt_storage_type_str == SharedDefs::StorTpStrCp) return img->flexname;
    return "";
}

// The CP flash is in use when an image goes there; otherwise a size of 0
// tells the board it has no CP flash, which is said. (The AP flash always
// is: its window is checked with the other window rules.)
bool CpSizeUsable(const CfgRecords& r, const SharedDefs::FlashLayoutValues& told) {
    const StorageCfg& sc = r.storage_cfg;
    if (loaders::CountOccurrences(sc.opt_storage_list, SharedDefs::StorTpStrCp) != 1 || told.cp_flash_size != 0)
        return true;
    const Origin at = LayoutOriginOf(r, "cp_flash_size", SharedDefs::ProductFlashSize("cp_flash"));
    const std::string image = ImageOnCpFlash(r);
    if (image.empty()) {
        ParaLog().logWarn(StrFormat("config %s value 0x%llx: the board is told it has no CP flash although "
                                    "opt_storage_list names cp_flash; no image goes there",
                                    at.Line().c_str(), U(sc.cp_flash_size)));
        return true;
    }
    RefuseConfig(StrFormat("invalid config, %s value 0x%llx leaves no CP flash window, but %s goes to the CP flash "
                           "(flash sizes are used in whole MB)",
                           at.Line().c_str(), U(sc.cp_flash_size), image.c_str()),
                 StrFormat("give %s the CP flash's size in whole MB (0x100000 for 1 MB)", at.fix.c_str()));
    return false;
}

} // namespace

int CheckStorageLayout(const CfgRecords& r) {
    const StorageCfg& sc = r.storage_cfg;
    if (!StoragesKnown(r) || !ImagesKnown(r, sc.ap_flash_spec_images, "ap_flash_spec_images") ||
        !ImagesKnown(r, sc.cp_flash_spec_images, "cp_flash_spec_images"))
        return SharedDefs::ParameterError;
    if (const int ret = CheckFlashWindows(FlashValuesOf(r))) return ret;
    const SharedDefs::FlashLayoutValues told = SharedDefs::ToldFlashLayout(SharedDefs::FlashLayoutOf(sc));
    return CpSizeUsable(r, told) ? 0 : SharedDefs::ParameterError;
}

} // namespace SetupArgs
