#pragma once
// Records of one product of a product manager file: its base ini files, its
// flash-specific image lists and format path, and its storage areas.
//
// Records are plain data with public fields; setters store without checks and
// getters return the current value. Storage records are held by shared
// pointer: what a lookup hands out is the product's own record and stays
// valid after the product or its frame is dropped.
#include <memory>
#include <string>
#include <vector>

#include "ProductDeck/OrderedDict.h"
#include "SharedDefs/StorResClass.h"

namespace ProductDeck {

using StorageDict = OrderedDict<std::shared_ptr<SharedDefs::StorResClass>>;
// Read-only view of storages, as handed out by a product.
using ExtStorDict = OrderedDict<std::shared_ptr<const SharedDefs::StorResClass>>;

class BaseIniCfgClass {
public:
    std::string base_config_file_path; // absolute once loaded

    const std::string& GetCfgFilePath() const { return base_config_file_path; }
};

class SpecificClass {
public:
    std::string ap_flash_spec_images; // image names separated by blanks, uncut
    std::string cp_flash_spec_images;
    std::string format_path_val;      // absolute once loaded

    const std::string& GetApSpecImg() const { return ap_flash_spec_images; }
    const std::string& GetCpSpecImg() const { return cp_flash_spec_images; }
    const std::string& GetFmtPath() const { return format_path_val; }
};

class ProductClass {
public:
    std::string prmgrcfg_file; // absolute path of the defining file
    std::string name;
    StorageDict storage_dict;  // storage name -> area, file order
    std::vector<std::string> file_basedir_keys_list;
    BaseIniCfgClass tBaseUartIniCfg;
    BaseIniCfgClass tBaseUsbIniCfg;
    SpecificClass specific_info;
    std::string ap_stor_alias_key = "AP";
    std::string cp_stor_alias_key = "CP";

    // Stores the path made absolute against the working folder and normalised.
    void SetPrMgrCfgFile(const std::string& path);
    const std::string& GetPrMgrCfgFile() const { return prmgrcfg_file; }

    // "ap_flash" and "cp_flash" find the "AP" and "CP" storages first; any
    // text is also tried as a storage name. Null when nothing matches.
    std::shared_ptr<const SharedDefs::StorResClass> GetOptStor(const std::string& select_stor) const;
    // A new dictionary of every storage but the two alias keys, in file order.
    ExtStorDict GetExtStorDict() const;

    const std::string& GetApSpecImg() const { return specific_info.GetApSpecImg(); }
    const std::string& GetCpSpecImg() const { return specific_info.GetCpSpecImg(); }
    const std::string& GetFmtPath() const { return specific_info.GetFmtPath(); }
    const std::string& GetBaseUartCfgPath() const { return tBaseUartIniCfg.GetCfgFilePath(); }
    const std::string& GetBaseUsbCfgPath() const { return tBaseUsbIniCfg.GetCfgFilePath(); }

    // A copy that shares nothing with this product, storage records included.
    std::shared_ptr<ProductClass> DeepCopy() const;
};

} // namespace ProductDeck
