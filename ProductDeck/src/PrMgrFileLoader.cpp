// Reading a product manager file into a frame.
//
// The file is UTF-8 JSON whose "product_sets" lists the products. Keys match
// exactly; a key given twice in one object keeps its last value. Thrown
// errors (unreadable file, bad syntax, wrong JSON types) end the whole load
// with FileCheckErr; refusals of content are ParameterError.
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FileProbe.h"
#include "HexText.h"
#include "Journal/LogMgr.h"
#include "ModLog.h"
#include "PathRules.h"
#include "ProductDeck/ProductDeckClass.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/JsonText.h"
#include "SharedDefs/NearName.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

using nlohmann::json;
using SharedDefs::StrFormat;

namespace ProductDeck {

namespace {

// This is the longest name, in characters, that a storage whose name begins with "EF" may have.
// For example, "EF" followed by 14 more characters (16 in all) is refused.
constexpr std::size_t kMaxEfNameLen = 15;

// A product file laid out otherwise than the format asks: what is wrong,
// and what to write instead (for the command's closing line).
class LayoutError : public std::runtime_error {
public:
    LayoutError(const std::string& what, std::string hint) : std::runtime_error(what), hint_(std::move(hint)) {}
    const std::string& hint() const { return hint_; }

private:
    // The hint is kept apart from what(), so FaultHint can hand it to the closing line of the
    // command.
    std::string hint_;
};

// The JSON parser would skip a byte-order mark silently; the file format
// does not allow one, so it is refused before parsing. Nor may anything
// follow the document, a NUL byte included (SharedDefs/JsonText.h).
json ParseDocument(const std::string& data) {
    // This test runs before FindJsonTextFault and json::parse, so the mark gets its own message
    // and hint.
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
        throw LayoutError("unexpected UTF-8 byte-order mark at the start of the file",
                          "save the file as UTF-8 without a byte-order mark");
    // A text fault becomes a LayoutError carrying the hint supplied with it, so FaultHint later
    // returns exactly that hint.
    if (const auto fault = SharedDefs::FindJsonTextFault(data)) throw LayoutError(fault->text, fault->hint);
    // Any remaining syntax error throws json::parse_error; LoadPrMgrCfg catches it and ends the
    // load with FileCheckErr.
    json doc = json::parse(data);
    // A valid array or scalar document is refused here, because "product_sets" is looked up as a
    // key of an object.
    if (!doc.is_object())
        throw LayoutError("top level of the file is not an object",
                          "write the file as one JSON object: {\"product_sets\": [...]}");
    return doc;
}

// This throws instead of returning a code, so a non-object item ends the whole file load through
// the catch in LoadPrMgrCfg.
const json& RequireObject(const json& value, const char* what) {
    if (!value.is_object())
        throw LayoutError(std::string(what) + " is not an object",
                          std::string("write each ") + what + " as a JSON object: {\"key\": value, ...}");
    return value;
}

// The checked value is returned, so callers can loop over it directly.
const json& RequireArray(const json& value, const char* what) {
    if (!value.is_array())
        throw LayoutError(StrFormat("\"%s\" is not an array", what),
                          StrFormat("write \"%s\" as an array of objects: [{...}, ...], or [] for none", what));
    return value;
}

std::string Text(const json& obj, const char* key) {
    // at() would throw for a missing key, but every caller tests contains first, so only a value
    // of the wrong type reaches the LayoutError below.
    const json& value = obj.at(key);
    if (!value.is_string())
        throw LayoutError(StrFormat("\"%s\" is not a text", key),
                          StrFormat("write \"%s\" as a text in double quotes", key));
    return value.get<std::string>();
}

// Length in characters, as the name's UTF-8 encoding has been checked by the parser.
std::size_t CharCount(const std::string& text) {
    // This counts each byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "EFé"
    // is 4 bytes but 3 characters.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string RenderList(const std::vector<std::string>& items) {
    std::string out = "[";
    // For example, {"a", "b"} renders as ['a', 'b'], and an empty list renders as [].
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", '" : "'") + items[i] + "'";
    return out + "]";
}

// Trimmed as a whole, then cut at every ";"; the pieces keep their blanks.
std::vector<std::string> SplitBasedirKeys(const std::string& text) {
    const char* ws = " \t\n\r\v\f";
    std::size_t b = text.find_first_not_of(ws);
    // Text made only of white space trims to "".
    std::string trimmed = b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(ws) - b + 1);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For example, "  a; b;;c  " trims to "a; b;;c" and yields "a", " b", "" and "c".
    for (std::size_t pos; (pos = trimmed.find(';', start)) != std::string::npos; start = pos + 1)
        pieces.push_back(trimmed.substr(start, pos - start));
    // The last piece is always pushed, so "" gives one empty piece and "a;" gives "a" and "".
    pieces.push_back(trimmed.substr(start));
    return pieces;
}

// The comparison is exact, so a piece that kept its blanks, such as " format_path", does not
// match.
bool NamedInBasedir(const ProductClass& product, const std::string& key) {
    for (const auto& k : product.file_basedir_keys_list)
        if (k == key) return true;
    return false;
}

// A path item of a product: against the product manager file's folder when
// the product names the key in "file_basedir_keys", else the tool folder.
std::string ResolveProductPath(const ProductClass& product, const std::string& key, const std::string& value,
                               const char* debugFmt) {
    // A key that file_basedir_keys does not name follows the tool-folder rule and logs no debug
    // line.
    if (!NamedInBasedir(product, key)) return GetDefaultAbsFile(value);
    // This joins to the folder of the product's absolute file path, which LoadPrMgrCfg sets before
    // calling LoadProdItem.
    std::string resolved = GetPrMgrBsAbsFile(product.GetPrMgrCfgFile(), value);
    ModLog().logDebug(StrFormat(debugFmt, resolved.c_str()));
    return resolved;
}

// What to do about a fault that ended the read of a product file.
std::string FaultHint(const std::exception& e) {
    // Tests run in this order: a layout error carries its own hint, a JSON syntax error gets a
    // fixed one, and a file read error prefers FileLimitAdvice.
    if (const auto* layout = dynamic_cast<const LayoutError*>(&e)) return layout->hint();
    if (dynamic_cast<const json::parse_error*>(&e))
        return "mend the JSON at the place named (a comma, quote or bracket missing or too many)";
    if (const auto* input = dynamic_cast<const SharedDefs::InputFileError*>(&e)) {
        // An empty advice falls back to the general hint about a readable regular file.
        if (std::string advice = SharedDefs::FileLimitAdvice(input->err()); !advice.empty()) return advice;
        return "name a regular file of the product manager that the user running the tool may read";
    }
    return "mend the product manager file as its format asks";
}

// The keys of a product and of a storage item that the tool reads: a key
// standing in a missing one's place is offered only when it is none of them.
const std::vector<std::string> kProductKeys{"prod_name",     "file_basedir_keys",     "storage_info",
                                            "specific_info", "base_uart_config_file", "base_usb_config_file"};
const std::vector<std::string> kStorageKeys{"NAME", "BASE_LNA", "BASE_SIZE"};

// A refusal of what a product holds, after the caller's own log line: its
// cause and what to write, noted for the command's closing line; the file's
// load puts the file and the product before the cause. Returns
// ParameterError.
int RefuseContent(const std::string& cause, const std::string& hint) {
    // When this comes from within LoadProdItem, LoadPrMgrCfg takes the note back with
    // TakeConfigRefusal and notes it again with the path and product in front.
    SharedDefs::NoteConfigRefusal(cause, hint, SharedDefs::ParameterError);
    return SharedDefs::ParameterError;
}

// A key obj lacks, refused: the key standing in its place is named (keys
// match with their case), else give says what to write. where leads the
// cause.
int RefuseAbsentKey(const json& obj, const std::string& key, const std::vector<std::string>& known,
                    const std::string& give, const std::string& where = "") {
    // The object's own keys are gathered so that NearName can look among them for one standing in
    // the missing key's place, skipping the keys in known.
    std::vector<std::string> present;
    for (const auto& kv : obj.items()) present.push_back(kv.key());
    const std::string cause = where + "no \"" + key + "\"";
    // If a near key is found, the cause names it through StandsThere and the hint asks for a
    // rename; otherwise the caller's give text is the hint.
    if (const auto near = SharedDefs::NearName(key, present, known))
        return RefuseContent(cause + " (" + SharedDefs::StandsThere("\"" + *near + "\"") + ")",
                             "rename \"" + *near + "\" to \"" + key + "\" (keys match with their case)");
    return RefuseContent(cause, give);
}

// Where in the file a product's refusal lies: its name, or its place in the
// list when it has none.
std::string ProductPlace(const ProductClass& product, std::size_t index) {
    // index counts from 0, so a nameless third product reads "position 3". A product refused
    // before its name was read is also described this way.
    if (!product.name.empty()) return "product \"" + product.name + "\"";
    return StrFormat("the product at position %zu of \"product_sets\"", index + 1);
}

} // namespace

int ProductDeckClass::LoadPrMgrCfg(const SharedDefs::ParaArgs& args) {
    // The logger is looked up by the frame's ModName, so each frame logs under its own name.
    auto& log = Journal::LogMgr::Instance().ModLog(ModName);
    const std::string& path = args.prmgrcfg_path_para;
    int ret = 0;
    // IsRegularFile is false both for a missing path and for a path of another type; InputProblem
    // tells which.
    if (!IsRegularFile(path)) {
        // A folder, FIFO, device or socket in the file's place is named;
        // nothing there is no file as before.
        const std::string why = SharedDefs::InputProblem(path);
        // An empty reason and "does not exist" give the same log line; any other reason is logged
        // after the path.
        if (why.empty() || why == "does not exist")
            log.logWarn(StrFormat("LoadPrMgrCfg fail,  %s not exist", path.c_str()));
        else
            log.logWarn(StrFormat("LoadPrMgrCfg fail,  %s %s", path.c_str(), why.c_str()));
        SharedDefs::NoteConfigRefusal("the product file " + path + " " + (why.empty() ? "does not exist" : why),
                                      "put a product file there, {\"product_sets\": []} where the tool has no "
                                      "products",
                                      SharedDefs::FileNotExistErr);
        // This returns before the try, so a missing or non-regular path yields FileNotExistErr
        // rather than FileCheckErr.
        return SharedDefs::FileNotExistErr;
    }
    try {
        // A read failure or a read over kSmallFileCap throws into the catches below, ending the
        // load with FileCheckErr.
        const json doc = ParseDocument(SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap));
        if (!doc.contains("product_sets")) {
            log.logError("LoadPrMgrCfg product_sets not exist");
            SharedDefs::NoteConfigRefusal(path + " has no \"product_sets\"",
                                          "give the file \"product_sets\": an array of products, [] for none",
                                          SharedDefs::ParameterError);
            return SharedDefs::ParameterError;
        }
        // index rises only after a product is stored, and any refusal ends the loop, so it is
        // always the 0-based position of the current product.
        std::size_t index = 0;
        for (const json& prod_item : RequireArray(doc.at("product_sets"), "product_sets")) {
            auto product = std::make_shared<ProductClass>();
            // This is set before LoadProdItem, because ResolveProductPath reads it for keys named
            // in file_basedir_keys.
            product->SetPrMgrCfgFile(path);
            ret = LoadProdItem(prod_item, *product);
            if (ret != 0) {
                log.logError(StrFormat("LoadPrMgrCfg LoadProdItem fail %d", ret));
                // The refusal noted by the item's loader is taken and noted again with the path
                // and product place in front; if no text was noted, nothing is noted again.
                if (const SharedDefs::ConfigRefusal item = SharedDefs::TakeConfigRefusal(); !item.text.empty())
                    SharedDefs::NoteConfigRefusal(path + ": " + ProductPlace(*product, index) + ": " + item.text,
                                                  item.hint, item.code);
                // The first failing product ends the loop. Products stored before it stay in
                // product_dict, and ret carries the code.
                break;
            }
            // Names are compared exactly, and a second product of the same name is refused instead
            // of replacing the first.
            if (product_dict.count(product->name)) {
                log.logError(StrFormat("LoadPrMgrCfg LoadProdItem duplicated product %s", product->name.c_str()));
                ret = RefuseContent(path + ": " + ProductPlace(*product, index) + " is given twice",
                                    "give each product a \"prod_name\" of its own");
                break;
            }
            product_dict[product->name] = product;
            ++index;
        }
        // Returns 0 when every product loads, including when "product_sets" is [].
        return ret;
    } catch (const SharedDefs::UserBreak&) {
        // A stop, no fault of the file: the load answers it as a stop.
        log.logError(StrFormat("LoadPrMgrCfg broken off by %s, path %s", SharedDefs::BreakCause().c_str(),
                               path.c_str()));
    } catch (const std::exception& e) {
        // Bad syntax, wrong JSON types, layout errors and read failures all arrive here.
        log.logError(StrFormat("LoadPrMgrCfg except, path %s ", path.c_str()));
        log.logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
        // FaultHint picks the hint by the dynamic type of the exception.
        SharedDefs::NoteConfigRefusal(path + ": " + e.what(), FaultHint(e), SharedDefs::FileCheckErr);
    } catch (...) {
        log.logError(StrFormat("LoadPrMgrCfg unknown except, path %s ", path.c_str()));
    }
    // All three catches reach this line, a stop included, so each caught exception returns
    // FileCheckErr.
    return SharedDefs::FileCheckErr;
}

int ProductDeckClass::LoadProdItem(const json& prod_item, ProductClass& tProduct) const {
    auto& log = Journal::LogMgr::Instance().ModLog(ModName);
    // A non-object item throws LayoutError, which propagates to LoadPrMgrCfg.
    RequireObject(prod_item, "product item");
    if (!prod_item.contains("prod_name")) {
        log.logWarn("LoadProdItem prod_name key not exist ");
        return RefuseAbsentKey(prod_item, "prod_name", kProductKeys,
                               "give each product its name as \"prod_name\": \"<name>\"");
    }
    // The name is stored before any later check, so a later refusal can name the product through
    // ProductPlace.
    tProduct.name = Text(prod_item, "prod_name");
    log.logDebug(StrFormat("LoadProdItem product name %s", tProduct.name.c_str()));

    // This key is optional; without it the list stays empty and every path follows the tool-folder
    // rule.
    if (prod_item.contains("file_basedir_keys")) {
        auto keys = SplitBasedirKeys(Text(prod_item, "file_basedir_keys"));
        log.logDebug(StrFormat("LoadProdItem file_basedir_val_list %s", RenderList(keys).c_str()));
        tProduct.file_basedir_keys_list = std::move(keys);
    }

    if (prod_item.contains("storage_info")) {
        // "storage_info" is optional. Each item gets a fresh record, so every entry in the dict
        // owns a separate shared pointer.
        for (const json& storage_item : RequireArray(prod_item.at("storage_info"), "storage_info")) {
            auto storage = std::make_shared<SharedDefs::StorResClass>();
            int r = LoadStorageItem(storage_item, *storage);
            if (r != 0) {
                log.logError(StrFormat("LoadProdItem storageItem fail %d", r));
                return r;
            }
            // A NAME repeated within one product is refused, so the insert_or_assign below only
            // ever appends, keeping file order.
            if (tProduct.storage_dict.contains(storage->name)) {
                log.logError(StrFormat("LoadProdItem duplicated storage %s in product %s", storage->name.c_str(),
                                       tProduct.name.c_str()));
                return RefuseContent("storage \"" + storage->name + "\" is given twice",
                                     "give each storage of a product once in its \"storage_info\"");
            }
            log.logDebug(StrFormat("LoadProdItem storage_item %s", storage->name.c_str()));
            tProduct.storage_dict.insert_or_assign(storage->name, storage);
        }
    }

    // "specific_info" is required even when it sets nothing; {} passes.
    if (!prod_item.contains("specific_info")) {
        log.logError("LoadProdItem specific_info not exist");
        return RefuseAbsentKey(prod_item, "specific_info", kProductKeys,
                               "give the product \"specific_info\": an object, {} when it sets nothing");
    }
    // The record is filled locally and assigned only on success, so a failure leaves
    // tProduct.specific_info as it was.
    SpecificClass specific;
    // This must run after file_basedir_keys is read, because resolving format_path consults that
    // list.
    if (int r = LoadSpecificItem(prod_item.at("specific_info"), specific, tProduct); r != 0) {
        log.logError(StrFormat("LoadProdItem LoadSpecificItem fail %d", r));
        return r;
    }
    tProduct.specific_info = specific;

    struct BaseIniKey {
        const char* key;
        const char* basedirDebug;
        // field is a pointer to member, so one loop body fills either base ini record of the
        // product.
        BaseIniCfgClass ProductClass::*field;
    };
    // Both keys are required and are checked in this order, so a missing uart key is reported
    // before a missing usb key.
    static const BaseIniKey kBaseIniKeys[] = {
        {"base_uart_config_file", "LoadProdItem file_basedir base_uart_config_file_val %s",
         &ProductClass::tBaseUartIniCfg},
        {"base_usb_config_file", "LoadProdItem file_basedir base_usb_config_file_val %s",
         &ProductClass::tBaseUsbIniCfg},
    };
    for (const auto& item : kBaseIniKeys) {
        const std::string give =
            StrFormat("give the product \"%s\": the path of its base configuration file", item.key);
        if (!prod_item.contains(item.key)) {
            log.logError(StrFormat("LoadProdItem key %s not exist", item.key));
            return RefuseAbsentKey(prod_item, item.key, kProductKeys, give);
        }
        BaseIniCfgClass baseIni;
        // The path resolves against the file's folder or the tool folder according to
        // file_basedir_keys; an empty value comes back empty.
        baseIni.base_config_file_path =
            ResolveProductPath(tProduct, item.key, Text(prod_item, item.key), item.basedirDebug);
        // LoadBaseIniCfg only tests that the path exists.
        if (int r = LoadBaseIniCfg(baseIni); r != 0) {
            log.logError(StrFormat("LoadProdItem LoadBaseIniCfg fail %d", r));
            const std::string path = GetDefaultAbsFile(baseIni.base_config_file_path);
            // Within this failure an empty path gets its own cause; any other path is reported as
            // missing.
            if (path.empty()) return RefuseContent(StrFormat("\"%s\" is empty", item.key), give);
            return RefuseContent(StrFormat("\"%s\" names %s, which does not exist", item.key, path.c_str()),
                                 "check the path: a relative one starts at the tool folder, or at this file's "
                                 "folder when \"file_basedir_keys\" names the key");
        }
        // The record is stored only after the existence check passes.
        tProduct.*item.field = baseIni;
    }
    return 0;
}

int ProductDeckClass::LoadStorageItem(const json& storage_item, SharedDefs::StorResClass& tStorage) const {
    auto& log = Journal::LogMgr::Instance().ModLog(ModName);
    RequireObject(storage_item, "storage item");
    // Every refusal for a missing key shares this hint unless a near key is found.
    const std::string give = "give each storage item \"NAME\", \"BASE_LNA\" and \"BASE_SIZE\"";
    if (!storage_item.contains("NAME")) {
        std::vector<std::string> keys;
        for (const auto& kv : storage_item.items()) keys.push_back(kv.key());
        log.logError(StrFormat("LoadStorageItem NAME not exist, keys %s", RenderList(keys).c_str()));
        return RefuseAbsentKey(storage_item, "NAME", kStorageKeys, give, "a storage item: ");
    }
    // Missing keys are checked before any value is read, so a storage with a non-text NAME and no
    // BASE_LNA is still refused as missing, without the name prefix.
    for (const char* key : {"BASE_LNA", "BASE_SIZE"}) {
        if (storage_item.contains(key)) continue;
        log.logError(StrFormat("LoadStorageItem %s not exist", key));
        const json& name = storage_item.at("NAME");
        // NAME is quoted only when it is text, as get<std::string> would throw for any other type.
        return RefuseAbsentKey(storage_item, key, kStorageKeys, give,
                               name.is_string() ? "storage \"" + name.get<std::string>() + "\": " : "");
    }
    // Text is outside the try below, so a non-text NAME throws LayoutError up to LoadPrMgrCfg and
    // the load ends with FileCheckErr.
    tStorage.name = Text(storage_item, "NAME");
    // compare on the first two characters matches only names beginning with "EF"; shorter names
    // compare unequal. For example, an 18-character "EF..." name is refused, while an equally long
    // "AP..." name is not.
    if (tStorage.name.compare(0, 2, "EF") == 0 && CharCount(tStorage.name) > kMaxEfNameLen) {
        log.logError(StrFormat("LoadStorageItem EF stor name len large then 15, name%s", tStorage.name.c_str()));
        return RefuseContent(StrFormat("storage name \"%s\" is longer than %zu characters", tStorage.name.c_str(),
                                       kMaxEfNameLen),
                             StrFormat("give the external storage a name of at most %zu characters", kMaxEfNameLen));
    }
    try {
        // A non-text value throws LayoutError from Text, bad digits throw invalid_argument, and
        // more than 64 bits throws out_of_range.
        tStorage.base_lna = ParseHexText(Text(storage_item, "BASE_LNA"));
        tStorage.base_size = ParseHexText(Text(storage_item, "BASE_SIZE"));
    } catch (const std::exception& e) {
        log.logError(StrFormat("LoadStorageItem except, storage  %s ", tStorage.name.c_str()));
        log.logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
        // A layout error keeps FaultHint's hint; parse errors get the hexadecimal hint. Either way
        // the result is ParameterError, not FileCheckErr.
        return RefuseContent(
            "storage \"" + tStorage.name + "\": " + e.what(),
            dynamic_cast<const LayoutError*>(&e)
                ? FaultHint(e)
                : "write \"BASE_LNA\" and \"BASE_SIZE\" as hexadecimal numbers of 64 bits at most, in double quotes");
    } catch (...) {
        log.logError(StrFormat("LoadStorageItem unknown except, storage %s ", tStorage.name.c_str()));
        return SharedDefs::ParameterError;
    }
    return 0;
}

int ProductDeckClass::LoadSpecificItem(const json& specific_item, SpecificClass& tSpecific,
                                       const ProductClass& tProduct) const {
    auto& log = Journal::LogMgr::Instance().ModLog(ModName);
    // Both image lists are optional and are stored as given, blanks included.
    RequireObject(specific_item, "specific_info");
    if (specific_item.contains("ap_flash_spec_images")) {
        tSpecific.ap_flash_spec_images = Text(specific_item, "ap_flash_spec_images");
        log.logDebug(StrFormat("LoadSpecificItem ap_flash_spec_images %s", tSpecific.ap_flash_spec_images.c_str()));
    }
    if (specific_item.contains("cp_flash_spec_images")) {
        tSpecific.cp_flash_spec_images = Text(specific_item, "cp_flash_spec_images");
        log.logDebug(StrFormat("LoadSpecificItem cp_flash_spec_images %s", tSpecific.cp_flash_spec_images.c_str()));
    }
    // Without "format_path" the field stays empty.
    if (!specific_item.contains("format_path")) return 0;
    std::string value = Text(specific_item, "format_path");
    log.logDebug(StrFormat("LoadSpecificItem format_path_val %s", value.c_str()));
    // This resolves like the base ini paths, but its existence is not checked here.
    tSpecific.format_path_val =
        ResolveProductPath(tProduct, "format_path", value, "LoadProdItem file_basedir format_path_val %s");
    return 0;
}

int ProductDeckClass::LoadBaseIniCfg(const BaseIniCfgClass& tBaseIniCfg) const {
    // Only existence is tested; the file is neither opened nor parsed.
    std::string base_cfg_file_path = GetDefaultAbsFile(tBaseIniCfg.base_config_file_path);
    if (!PathExists(base_cfg_file_path)) {
        Journal::LogMgr::Instance().ModLog(ModName).logError(
            StrFormat("LoadBaseIniCfg failed, base_cfg_file_path(%s) not exist", base_cfg_file_path.c_str()));
        return SharedDefs::ParameterError;
    }
    return 0;
}

} // namespace ProductDeck
