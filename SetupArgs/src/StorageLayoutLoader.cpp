// The storage layout: the choice of its source, and the [storage_cfg]
// section of the top configuration file with its ext_stor_info items.
#include <map>
#include <optional>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "SharedDefs/NumberText.h"
#include "CfgGetOpt.h"
#include "SetupArgs/PathRules.h"
#include "StorageLoaders.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "StoreKinds/StorKinds.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

const char* const kSect = "storage_cfg";

bool Has(const IniFile& conf, const char* key) { return conf.HasOption(kSect, key); }

// Every key of the layout names storages or images, sizes or places a flash,
// or is a path: an unreadable value is refused.
std::string Text(const IniFile& conf, const char* key) { return CfgGetStr(conf, kSect, key, "", CfgOnBad::Refuse); }
int64_t Hex(const IniFile& conf, const char* key, int64_t dflt) {
    return CfgGetHex(conf, kSect, key, dflt, CfgOnBad::Refuse);
}

// A base-16 number of an ext_stor_info item: blanks, sign and 0x allowed.
std::optional<int64_t> ParseItemHex(const std::string& text) {
    const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kHexText);
    if (!n || n->overflow || n->magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    const auto v = static_cast<int64_t>(n->magnitude);
    return n->negative ? -v : v;
}

std::string JoinQuoted(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", '" : "'") + texts[i] + "'";
    return out + "]";
}

} // namespace

int LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    const SubSelInfo& sel = rec.package_info.selinfo;
    rec.storage_cfg.reset();
    if (!conf.HasSection(kSect)) return 0;
    const int src = sel.select_product_support == 1 && sel.select_ovwr_storcfg == 1 ? SharedDefs::StorFrPrCfgSrc
                                                                                     : SharedDefs::StorFrIniCfgSrc;
    const int ret =
        src == SharedDefs::StorFrPrCfgSrc ? LoadStorFrPrCfg(args, conf, rec) : LoadStorFrIniCfg(args, conf, rec);
    if (ret != 0) {
        ParaLog().logError(StrFormat("invalid config, storage_config_source %d unvalid", src));
        return ret;
    }
    return 0;
}

int LoadStorFrIniCfg(SharedDefs::ParaArgs& /*args*/, const IniFile& conf, CfgRecords& rec) {
    StorageCfg& sc = rec.storage_cfg;
    ParaLog().logDebug("LoadStorFrIniCfg Entry");
    sc.opt_storage_list = Has(conf, "opt_storage_list") ? Text(conf, "opt_storage_list") : "";
    const bool cpFlash = loaders::CountOccurrences(sc.opt_storage_list, SharedDefs::StorTpStrCp) == 1;

    if (Has(conf, "ap_flash_spec_images"))
        sc.ap_flash_spec_images = loaders::SplitAtBlank(Text(conf, "ap_flash_spec_images"));
    if (Has(conf, "cp_flash_spec_images"))
        sc.cp_flash_spec_images = loaders::SplitAtBlank(Text(conf, "cp_flash_spec_images"));
    else if (cpFlash)
        sc.cp_flash_spec_images.emplace_back(SharedDefs::FlashSpecCpSystem);

    sc.format_path = GetImageAbsFile(Has(conf, "format_path") ? Text(conf, "format_path") : "");
    if (Has(conf, "ap_flash_size")) sc.ap_flash_size = Hex(conf, "ap_flash_size", 0x400000);
    if (cpFlash) {
        sc.cp_flash_size = Has(conf, "cp_flash_size") ? Hex(conf, "cp_flash_size", 0x100000)
                                                      : static_cast<int64_t>(SharedDefs::CPFlashDefSize1M);
    } else {
        sc.cp_flash_size = 0;
        ParaLog().logDebug("LoadStorFrIniCfg cp_flash_size 0");
    }
    if (Has(conf, "cp_flash_base_addr")) sc.cp_flash_base_addr = Hex(conf, "cp_flash_base_addr", 0x8800000);

    sc.ext_stor_dict = SharedDefs::ExtStorDict();
    if (Has(conf, "ext_stor_info")) {
        const std::vector<std::string> items = loaders::SplitEvery(Text(conf, "ext_stor_info"), ';');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].empty()) {
                ParaLog().logDebug(StrFormat("ext_stor_cur_item_str[%d] empty, ignored", static_cast<int>(i)));
                continue;
            }
            SharedDefs::StorResClass storage;
            if (ParseIniExtStorItem(items[i], storage) != 0) {
                ParaLog().logError(StrFormat("invalid config, ParseBsIniExtStorItem failed, return 0x%x",
                                             static_cast<unsigned>(SharedDefs::UnknownExtStorError)));
                return SharedDefs::UnknownExtStorError;
            }
            const std::string name = storage.name;
            SharedDefs::SetExtStor(sc.ext_stor_dict, name, std::move(storage));
        }
    }
    sc.stor_cfg_src = SharedDefs::StorFrIniCfgSrc;
    sc.stor_cfg_result = 1;
    return 0;
}

int ParseIniExtStorItem(const std::string& ext_stor_item_str, SharedDefs::StorResClass& tStorage) {
    std::map<std::string, std::string> values;
    std::vector<std::string> keysInOrder;
    for (const std::string& pair : loaders::SplitEvery(ext_stor_item_str, ',')) {
        const std::vector<std::string> kv = loaders::SplitEvery(pair, ':');
        if (kv.size() != 2) {
            ParaLog().logError(StrFormat("ParseIniExtStorItem item_pair_str %s, key_and_val_in_list %s invalid",
                                         pair.c_str(), JoinQuoted(kv).c_str()));
            return SharedDefs::ParameterError;
        }
        if (kv[0].empty()) {
            ParaLog().logError("ParseIniExtStorItem key_and_val_in_list[0] emtpy");
            return SharedDefs::ParameterError;
        }
        if (!values.count(kv[0])) keysInOrder.push_back(kv[0]);
        values[kv[0]] = kv[1];
    }
    if (!values.count("NAME")) {
        ParaLog().logError(StrFormat("ParseIniExtStorItem NAME not exist, keys %s", JoinQuoted(keysInOrder).c_str()));
        return SharedDefs::ParameterError;
    }
    if (!values.count("BASE_LNA")) {
        ParaLog().logError("ParseIniExtStorItem BASE_LNA not exist");
        return SharedDefs::ParameterError;
    }
    if (!values.count("BASE_SIZE")) {
        ParaLog().logError("ParseIniExtStorItem BASE_SIZE not exist");
        return SharedDefs::ParameterError;
    }
    tStorage.name = values["NAME"];
    if (StoreKinds::ChkEFStorTypeStrForExtStor(tStorage.name) != 1) {
        ParaLog().logError(
            StrFormat("ChkEFStorTypeStrForExtStor tStorage.name %s not unlegal", tStorage.name.c_str()));
        return SharedDefs::ParameterError;
    }
    for (const char* key : {"BASE_LNA", "BASE_SIZE"}) {
        const std::optional<int64_t> v = ParseItemHex(values[key]);
        if (!v) {
            ParaLog().logError(StrFormat("ParseIniExtStorItem except, storage  %s ", tStorage.name.c_str()));
            ParaLog().logCritical(StrFormat("\n A fatal error occurred: %s value '%s' is not a base-16 number", key,
                                            values[key].c_str()));
            return SharedDefs::ParameterError;
        }
        (std::string(key) == "BASE_LNA" ? tStorage.base_lna : tStorage.base_size) = *v;
    }
    ParaLog().logDebug(StrFormat("tStorage.name %s, base_lna 0x%llx, base_size 0x%llx", tStorage.name.c_str(),
                                 static_cast<unsigned long long>(tStorage.base_lna),
                                 static_cast<unsigned long long>(tStorage.base_size)));
    return 0;
}

} // namespace SetupArgs
