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
#include "SharedDefs/LayoutSource.h"
#include "StoreKinds/StorKinds.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// Every key this file reads comes from this one section; Has, Text and Hex all pass it, so none of
// them takes a section argument.
const char* const kSect = "storage_cfg";

bool Has(const IniFile& conf, const char* key) { return conf.HasOption(kSect, key); }

// Every key of the layout names storages or images, sizes or places a flash,
// or is a path: an unreadable value is refused.
std::string Text(const IniFile& conf, const char* key) { return CfgGetStr(conf, kSect, key, "", CfgOnBad::Refuse); }
// The callers below call this only after Has has found the key, and CfgOnBad::Refuse makes an
// unreadable value a refusal.
int64_t Hex(const IniFile& conf, const char* key, int64_t dflt) {
    return CfgGetHex(conf, kSect, key, dflt, CfgOnBad::Refuse);
}

// A base-16 number of an ext_stor_info item: blanks, sign and 0x allowed.
std::optional<int64_t> ParseItemHex(const std::string& text) {
    // Magnitude and sign are parsed apart and joined here. Any magnitude above INT64_MAX is turned
    // away, because it could not be cast or negated without overflow. For example, "-0x10" gives
    // magnitude 16 with negative set, so the result is -16.
    const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kHexText);
    if (!n || n->overflow || n->magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    const auto v = static_cast<int64_t>(n->magnitude);
    return n->negative ? -v : v;
}

// Renders a list for the log as ['a', 'b']; an empty list gives [].
std::string JoinQuoted(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", '" : "'") + texts[i] + "'";
    return out + "]";
}

// This note is added to the missing-key messages because keys are looked up in the map as written,
// so "name:EF" or " NAME:EF" does not count as NAME.
const char* const kExactKeys = " (keys are matched exactly, case and blanks included)";

// One ext_stor_info item into tStorage: 0, or ParameterError with its own
// line logged and why set to what is wrong with the item, in plain words.
int ParseExtStorItem(const std::string& item, SharedDefs::StorResClass& tStorage, std::string& why) {
    // values keeps the last value of a key that repeats. keysInOrder keeps each key once, in
    // first-seen order, only for the NAME-missing log.
    std::map<std::string, std::string> values;
    std::vector<std::string> keysInOrder;
    // An item such as "NAME:EF,BASE_LNA:0x0,BASE_SIZE:0x1000" splits into three pairs. A value
    // holding a second ':' gives more than two pieces and is refused just below.
    for (const std::string& pair : loaders::SplitEvery(item, ',')) {
        const std::vector<std::string> kv = loaders::SplitEvery(pair, ':');
        if (kv.size() != 2) {
            ParaLog().logError(StrFormat("ParseIniExtStorItem item_pair_str %s, key_and_val_in_list %s invalid",
                                         pair.c_str(), JoinQuoted(kv).c_str()));
            why = StrFormat("\"%s\" is not KEY:VALUE", pair.c_str());
            return SharedDefs::ParameterError;
        }
        if (kv[0].empty()) {
            ParaLog().logError("ParseIniExtStorItem key_and_val_in_list[0] emtpy");
            why = StrFormat("\"%s\" has no key", pair.c_str());
            return SharedDefs::ParameterError;
        }
        // Only a key not yet seen is added to the order list; a repeat only overwrites its value.
        if (!values.count(kv[0])) keysInOrder.push_back(kv[0]);
        values[kv[0]] = kv[1];
    }
    if (!values.count("NAME")) {
        ParaLog().logError(StrFormat("ParseIniExtStorItem NAME not exist, keys %s", JoinQuoted(keysInOrder).c_str()));
        why = StrFormat("NAME is missing%s", kExactKeys);
        return SharedDefs::ParameterError;
    }
    // All three keys are checked for presence before any value is used, so values[key] below never
    // inserts an empty entry.
    for (const char* key : {"BASE_LNA", "BASE_SIZE"}) {
        if (!values.count(key)) {
            ParaLog().logError(StrFormat("ParseIniExtStorItem %s not exist", key));
            why = StrFormat("%s is missing%s", key, kExactKeys);
            return SharedDefs::ParameterError;
        }
    }
    tStorage.name = values["NAME"];
    // NAME must be an external storage name, so ap_flash or cp_flash is refused here.
    // tStorage.name is already set when this fails, so on failure tStorage may hold part of an
    // item.
    if (StoreKinds::ChkEFStorTypeStrForExtStor(tStorage.name) != 1) {
        ParaLog().logError(
            StrFormat("ChkEFStorTypeStrForExtStor tStorage.name %s not unlegal", tStorage.name.c_str()));
        why = StrFormat("NAME \"%s\" is not an external storage name", tStorage.name.c_str());
        return SharedDefs::ParameterError;
    }
    // Both bases go through the same parse; the conditional picks the field that matches key.
    for (const char* key : {"BASE_LNA", "BASE_SIZE"}) {
        const std::optional<int64_t> v = ParseItemHex(values[key]);
        if (!v) {
            ParaLog().logError(StrFormat("ParseIniExtStorItem except, storage  %s ", tStorage.name.c_str()));
            ParaLog().logCritical(StrFormat("\n A fatal error occurred: %s value '%s' is not a base-16 number", key,
                                            values[key].c_str()));
            why = StrFormat("%s \"%s\" is not a hexadecimal number", key, values[key].c_str());
            return SharedDefs::ParameterError;
        }
        (std::string(key) == "BASE_LNA" ? tStorage.base_lna : tStorage.base_size) = *v;
    }
    ParaLog().logDebug(StrFormat("tStorage.name %s, base_lna 0x%llx, base_size 0x%llx", tStorage.name.c_str(),
                                 static_cast<unsigned long long>(tStorage.base_lna),
                                 static_cast<unsigned long long>(tStorage.base_size)));
    return 0;
}

// The refusal of an ext_stor_info item: section, key and value, which item
// and what is wrong with it, and how an item is written.
int RefuseExtStorItem(const std::string& value, const std::string& item, std::size_t index,
                      const std::string& why) {
    // Items are counted from 1 for the reader.
    const std::string which = item == value ? "" : StrFormat("item %zu \"%s\": ", index + 1, item.c_str());
    // which stays empty when the whole value is this single item, so the item is not quoted twice.
    // The caller returns this result as the load's code.
    return RefuseConfig(
        StrFormat("invalid config, section[storage_cfg] option[ext_stor_info] value \"%s\": %s%s", value.c_str(),
                  which.c_str(), why.c_str()),
        "write each item of [storage_cfg] ext_stor_info as NAME:<EF, or EFID and two digits>,BASE_LNA:<hex>,"
        "BASE_SIZE:<hex>, items separated by \";\"",
        SharedDefs::UnknownExtStorError);
}

} // namespace

// The layout is reset first, so a file without [storage_cfg] leaves defaults and not values from
// an earlier load.
int LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    const SubSelInfo& sel = rec.package_info.selinfo;
    rec.storage_cfg.reset();
    // Without the section the load ends here with defaults even when product selection is on,
    // because the source is only chosen after this check.
    if (!conf.HasSection(kSect)) return 0;
    const int src = SharedDefs::LayoutFromProduct(sel.select_product_support, sel.select_ovwr_storcfg)
                        ? SharedDefs::StorFrPrCfgSrc
                        : SharedDefs::StorFrIniCfgSrc;
    const int ret =
        src == SharedDefs::StorFrPrCfgSrc ? LoadStorFrPrCfg(args, conf, rec) : LoadStorFrIniCfg(args, conf, rec);
    if (ret != 0) {
        // A consequence, not a cause: the lines above say what was refused.
        ParaLog().logError(StrFormat("invalid config, storage layout from %s not loaded (storage_config_source %d)",
                                     src == SharedDefs::StorFrPrCfgSrc ? "the selected product" : "[storage_cfg]",
                                     src));
        return ret;
    }
    return 0;
}

// opt_storage_list is read first because cpFlash, derived from it, decides the default of
// cp_flash_spec_images and whether cp_flash_size is read at all.
int LoadStorFrIniCfg(SharedDefs::ParaArgs& /*args*/, const IniFile& conf, CfgRecords& rec) {
    StorageCfg& sc = rec.storage_cfg;
    ParaLog().logDebug("LoadStorFrIniCfg Entry");
    sc.opt_storage_list = Has(conf, "opt_storage_list") ? Text(conf, "opt_storage_list") : "";
    // cpFlash holds only when CountOccurrences finds cp_flash exactly once. This matches the
    // once-only rule the layout checks apply.
    const bool cpFlash = loaders::CountOccurrences(sc.opt_storage_list, SharedDefs::StorTpStrCp) == 1;

    if (Has(conf, "ap_flash_spec_images"))
        sc.ap_flash_spec_images = loaders::SplitAtBlank(Text(conf, "ap_flash_spec_images"));
    // Without the key, a layout naming the CP flash routes the CP system image there by default.
    // Otherwise the list stays as the reset left it.
    if (Has(conf, "cp_flash_spec_images"))
        sc.cp_flash_spec_images = loaders::SplitAtBlank(Text(conf, "cp_flash_spec_images"));
    else if (cpFlash)
        sc.cp_flash_spec_images.emplace_back(SharedDefs::FlashSpecCpSystem);

    // An absent format_path is still passed through GetImageAbsFile, as empty text.
    sc.format_path = GetImageAbsFile(Has(conf, "format_path") ? Text(conf, "format_path") : "");
    if (Has(conf, "ap_flash_size")) sc.ap_flash_size = Hex(conf, "ap_flash_size", 0x400000);
    // Without cp_flash named once, the size is forced to 0 even when cp_flash_size is set, and
    // that key is never read.
    if (cpFlash) {
        sc.cp_flash_size = Has(conf, "cp_flash_size") ? Hex(conf, "cp_flash_size", 0x100000)
                                                      : static_cast<int64_t>(SharedDefs::CPFlashDefSize1M);
    } else {
        sc.cp_flash_size = 0;
        ParaLog().logDebug("LoadStorFrIniCfg cp_flash_size 0");
    }
    if (Has(conf, "cp_flash_base_addr")) sc.cp_flash_base_addr = Hex(conf, "cp_flash_base_addr", 0x8800000);

    // The dictionary is emptied before the items are added, so only this value's items end up in
    // it.
    sc.ext_stor_dict = SharedDefs::ExtStorDict();
    if (Has(conf, "ext_stor_info")) {
        const std::string value = Text(conf, "ext_stor_info");
        const std::vector<std::string> items = loaders::SplitEvery(value, ';');
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Empty items, for example from a trailing ';' or from ";;", are skipped rather than
            // refused.
            if (items[i].empty()) {
                ParaLog().logDebug(StrFormat("ext_stor_cur_item_str[%d] empty, ignored", static_cast<int>(i)));
                continue;
            }
            SharedDefs::StorResClass storage;
            std::string why;
            if (ParseExtStorItem(items[i], storage, why) != 0) {
                ParaLog().logError(StrFormat("invalid config, ParseBsIniExtStorItem failed, return 0x%x",
                                             static_cast<unsigned>(SharedDefs::UnknownExtStorError)));
                // The first bad item ends the load with its refusal. Items before it have already
                // been put in the dictionary.
                return RefuseExtStorItem(value, items[i], i, why);
            }
            // The name is copied out because storage is moved into the dictionary on the next
            // line.
            const std::string name = storage.name;
            SharedDefs::SetExtStor(sc.ext_stor_dict, name, std::move(storage));
        }
    }
    // The source and result are set only on success; an earlier return leaves the values the reset
    // gave them.
    sc.stor_cfg_src = SharedDefs::StorFrIniCfgSrc;
    sc.stor_cfg_result = 1;
    return 0;
}

// A public form of the item parser that drops the plain-words reason; it returns the same code.
int ParseIniExtStorItem(const std::string& ext_stor_item_str, SharedDefs::StorResClass& tStorage) {
    std::string why;
    return ParseExtStorItem(ext_stor_item_str, tStorage, why);
}

} // namespace SetupArgs
