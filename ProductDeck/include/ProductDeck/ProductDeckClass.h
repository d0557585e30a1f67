#pragma once
// One frame: the products of one product manager file and the bookkeeping
// of that file (load state, absolute path, size and digest).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Journal/LogNames.h"
#include "ProductDeck/FileDigest.h"
#include "ProductDeck/ProductRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace ProductDeck {

class ProductDeckClass {
public:
    std::map<std::string, std::shared_ptr<ProductClass>> product_dict;
    std::string ModName = Journal::LogNames::ProductDeck; // the logger this frame writes under
    int LoadStat = 0;
    std::string prmgrcfg_file;
    Digest prmgrcfg_digest;
    std::int64_t prmgrcfg_size = -1; // -1: no size recorded

    // Empties products and bookkeeping; ModName stays.
    void reset();
    int GetLoadStat() const { return LoadStat; }
    void SetLoadStat(int stat) { LoadStat = stat; }
    void SetPrMgrCfgDigest(const Digest& digest) { prmgrcfg_digest = digest; }
    const Digest& GetPrMgrCfgDigest() const { return prmgrcfg_digest; }
    void ClrPrMgrCfgDigest() { prmgrcfg_digest.clear(); }
    // Stores the absolute, normalised path; size and digest stay.
    void SetPrMgrCfgFile(const std::string& path);
    const std::string& GetPrMgrCfgFile() const { return prmgrcfg_file; }
    // Records the size of whatever is at the stored path, or -1.
    void UpdPrMgrCfgFileSz();
    // 1 when the path differs as text from the stored one, names nothing, or
    // names something of another size than recorded; else 0. The digest is
    // the caller's business.
    int ChkPrMgrCfgFileChg(const std::string& path) const;
    void ProductDictReset() { product_dict.clear(); }

    // Loading a product manager file (adds to product_dict, touches nothing
    // else). Each returns 0 or a result code and logs every refusal.
    // LoadPrMgrCfg reads the file named by args.prmgrcfg_path_para.
    int LoadPrMgrCfg(const SharedDefs::ParaArgs& args);
    int LoadProdItem(const nlohmann::json& prod_item, ProductClass& tProduct) const;
    int LoadStorageItem(const nlohmann::json& storage_item, SharedDefs::StorResClass& tStorage) const;
    int LoadSpecificItem(const nlohmann::json& specific_item, SpecificClass& tSpecific,
                         const ProductClass& tProduct) const;
    int LoadBaseIniCfg(const BaseIniCfgClass& tBaseIniCfg) const;

    // The frame's own product of exactly that name, or null. Logs nothing.
    std::shared_ptr<const ProductClass> GetSelProd(const std::string& select_product) const;

    // A copy that shares no record with this frame.
    std::shared_ptr<ProductDeckClass> DeepCopy() const;
};

} // namespace ProductDeck
