#pragma once
// The associated run parameters: the part of a loaded configuration that the
// components working after a load read through getters (product selection,
// storage layout outcome, flash sizes, run-time control switches, accepted
// versions, bootloader switches, and the two product frames). The load fills
// one after reset(); from then on it is only read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SharedDefs/Constants.h"
#include "SharedDefs/ExtStorDict.h"

namespace ProductDeck {
class ProductDeckClass;
} // namespace ProductDeck

namespace SharedDefs {

using ProductFrame = std::shared_ptr<const ProductDeck::ProductDeckClass>;

class TrAssoParaClass {
public:
    // Every field back to its initial value (frames dropped, new empty
    // containers), except sec_dld_blimg_develop_upg_en.
    void reset();

    // 1 when a load takes the storage layout from the selected product
    // (LayoutFromProduct).
    int GetPrSelStorOvwrSup() const;
    int64_t GetStorCfgSrc() const { return stor_cfg_src; }
    int ChkStorFrIniCfgSuc() const;
    int ChkStorFrPrCfgSuc() const;
    int64_t GetAPFlhSize() const { return ap_flash_size; }
    int64_t GetCPFlhSize() const { return cp_flash_size; }
    int64_t GetRunTMCtrlEn() const { return pr_runtime_ctrl_en; }
    int64_t GetChipCtlParaEn() const { return chip_ctl_para_en; }
    int64_t GetBoardCtlParaEn() const { return board_ctl_para_en; }
    int64_t GetVerifyFlhSzNeed() const { return verify_flash_size_need; }
    int64_t GetIOVol18Or33() const { return io_vol_18_or_33; }
    int64_t GetExtFlhFreqSeq() const { return ext_flash_freq_seq; }
    int64_t GetExtFlhPwrCtlNeed() const { return ext_flash_pwrctl_need; }
    int64_t GetExtFlhPwrCtlGpio() const { return ext_flash_pwrctl_gpio; }
    int64_t GetExtFlhPctlGpioLvl() const { return ext_flash_pctlgpio_lvl; }
    int64_t GetExtFlhPwrCtlDly() const { return ext_flash_pwrctl_dly; }
    int64_t GetSelProdSupport() const { return select_product_support; }
    const std::string& GetOldPkgDefinedProd() const { return old_package_defined_product; }
    const std::string& GetSelProdName() const { return selected_product; }
    int64_t GetSelProdFinded() const { return select_product_finded; }
    const std::string& GetSelBsIniCfgRec() const { return selected_base_inicfg_rec; }
    const std::string& GetSelBsIniCfgType() const { return selected_base_inicfg_type; }
    const std::string& GetSelMVRCfgRec() const { return selected_mvr_prmgrcfg_rec; }
    int64_t GetSelMVROvwrCfgExplicit() const { return select_mvr_ovwrcfg_explicit; }
    const std::string& GetSelMVROvwrCfgPath() const { return select_mvr_ovwrcfg_path; }
    const std::string& GetSelRegenTgtDir() const { return pkg_bins_regen_targetdir; }
    int64_t GetSelRgSubDirFlg() const { return selected_regen_sub_targedir; }
    const std::string& GetSelRgSubPostfix() const { return selected_regen_subdir_postfix; }
    const ExtStorDict& GetExtStorDict() const { return ext_stor_dict; }
    const std::string& GetSelFmtPath() const { return format_path; }
    // The area of that external storage held here, or null (always null for "").
    const StorResClass* GetExtStorByType(const std::string& stor_type_str) const;
    // The frames; null until the load sets them (no frame loaded).
    const ProductFrame& GetProductDeck() const { return tProductDeck; }
    const ProductFrame& GetMVRPRFrm() const { return tMVRPRFrm; }
    const std::vector<int64_t>& GetRomVerIntApendList() const { return rom_version_int_append_list; }
    const std::vector<int64_t>& GetBl1RoVerIntApendList() const { return bl1ro_version_int_append_list; }
    int64_t GetBl1SecDldSupport() const { return bl1_sec_dld_support; }
    int64_t GetForbidBurnImgBl1() const { return forbid_burn_imgbl1; }
    int64_t GetBootld2Support() const { return bootloader2_support; }

    // The load's own copies of the local and the package product frame. A
    // frame is never changed once set, so copies of this record may share it.
    ProductFrame tProductDeck;
    ProductFrame tMVRPRFrm;
    std::string pkg_bins_regen_targetdir;
    int64_t select_product_support = 0;
    std::string old_package_defined_product;
    std::string selected_product;
    std::string selected_base_inicfg_type;
    std::string selected_base_inicfg_rec;
    int64_t select_product_finded = 0;
    std::string selected_mvr_prmgrcfg_rec;
    int64_t select_mvr_ovwrcfg_explicit = 0;
    std::string select_mvr_ovwrcfg_path;
    int64_t select_ovwr_storcfg = 0;
    int64_t selected_regen_sub_targedir = 1;
    std::string selected_regen_subdir_postfix;
    int64_t stor_cfg_result = 0;
    int64_t stor_cfg_src = StorFrDefCfgVal;
    int64_t ap_flash_size = 0x400000;
    int64_t cp_flash_size = 0x100000;
    ExtStorDict ext_stor_dict;
    std::string format_path;
    int64_t pr_runtime_ctrl_en = 0;
    int64_t chip_ctl_para_en = 0;
    int64_t board_ctl_para_en = 0;
    int64_t verify_flash_size_need = 0;
    int64_t io_vol_18_or_33 = 0;
    int64_t ext_flash_freq_seq = 0;
    int64_t ext_flash_pwrctl_need = 0;
    int64_t ext_flash_pwrctl_gpio = 0;
    int64_t ext_flash_pctlgpio_lvl = 1;
    int64_t ext_flash_pwrctl_dly = 0;
    std::vector<int64_t> rom_version_int_append_list;
    int64_t bl1_sec_dld_support = 0;
    int64_t forbid_burn_imgbl1 = 0;
    int64_t bootloader2_support = 0;
    std::vector<int64_t> bl1ro_version_int_append_list;
    // Read directly by the secure download set-up; reset() leaves it alone.
    int64_t sec_dld_blimg_develop_upg_en = 0;
};

} // namespace SharedDefs
