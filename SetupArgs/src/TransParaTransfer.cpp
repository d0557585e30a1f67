// The run-parameter tree that every successful load hangs on the record: the
// product selection, storage layout, run-time control and version lists,
// secure-download switches, port filters, the missing-forced-flex record and
// private copies of both product frames.
#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "ProductDeck/ProductDeckClass.h"
#include "SetupArgs/ConfigRecords.h"

namespace SetupArgs::detail {

namespace {

// The tree's own copy of a frame, an empty frame when the load left none.
SharedDefs::ProductFrame FrameCopy(const std::shared_ptr<const ProductDeck::ProductDeckClass>& frame) {
    // A missing frame becomes a new empty frame, so the tree never holds a null frame. Otherwise
    // the tree takes what DeepCopy returns rather than sharing args' pointer.
    if (!frame) return std::make_shared<ProductDeck::ProductDeckClass>();
    return frame->DeepCopy();
}

} // namespace

// Builds a new tree on each call and puts it on args at once, so any tree from an earlier load is
// dropped from args.
void TransParaTransfer(SharedDefs::ParaArgs& args, const CfgRecords& r) {
    auto tree = std::make_shared<SharedDefs::TransParaClass>();
    // The tree is reached through a shared pointer, so everything filled in below after this
    // assignment is still seen through args.
    args.tTransPara = tree;
    tree->AutoTerminateList = r.control.auto_terminate_list;

    SharedDefs::TrAssoParaClass& asso = tree->GetAssoPara();
    // The association block is reset before filling, so no field left unset below keeps an old
    // value.
    asso.reset();
    // The frames are read from args, not from r, so args must already hold the frames this load
    // produced.
    asso.tProductDeck = FrameCopy(args.tProductDeck);
    asso.tMVRPRFrm = FrameCopy(args.tMVRPRFrm);
    asso.pkg_bins_regen_targetdir = r.package_info.pkg_bins_regen_targetdir;

    const SubSelInfo& sel = r.package_info.selinfo;
    asso.select_product_support = sel.select_product_support;
    asso.select_mvr_ovwrcfg_explicit = sel.select_mvr_ovwrcfg_explicit;
    asso.select_mvr_ovwrcfg_path = sel.select_mvr_ovwrcfg_path;
    asso.old_package_defined_product = sel.old_package_defined_product;
    asso.selected_product = sel.selected_product;
    asso.selected_base_inicfg_rec = sel.selected_base_inicfg_rec;
    asso.selected_base_inicfg_type = sel.selected_base_inicfg_type;
    asso.selected_mvr_prmgrcfg_rec = sel.selected_mvr_prmgrcfg_rec;
    asso.select_product_finded = sel.select_product_finded;
    asso.select_ovwr_storcfg = sel.select_ovwr_storcfg;
    asso.selected_regen_sub_targedir = sel.selected_regen_sub_targedir;
    asso.selected_regen_subdir_postfix = sel.selected_regen_subdir_postfix;

    // Only these parts of the layout pass on: result, source, both flash sizes, external storages
    // and format path. The image lists, the storage list and the CP base address stay on the
    // record.
    asso.stor_cfg_result = r.storage_cfg.stor_cfg_result;
    asso.stor_cfg_src = r.storage_cfg.stor_cfg_src;
    asso.ap_flash_size = r.storage_cfg.ap_flash_size;
    asso.cp_flash_size = r.storage_cfg.cp_flash_size;
    asso.ext_stor_dict = r.storage_cfg.ext_stor_dict;
    asso.format_path = r.storage_cfg.format_path;

    asso.pr_runtime_ctrl_en = r.control.pr_runtime_ctrl_en;
    asso.chip_ctl_para_en = r.control.chip_ctl_para_en;
    asso.board_ctl_para_en = r.control.board_ctl_para_en;
    asso.verify_flash_size_need = r.control.verify_flash_size_need;
    asso.io_vol_18_or_33 = r.control.io_vol_18_or_33;
    asso.ext_flash_freq_seq = r.control.ext_flash_freq_seq;
    asso.ext_flash_pwrctl_need = r.control.ext_flash_pwrctl_need;
    asso.ext_flash_pwrctl_gpio = r.control.ext_flash_pwrctl_gpio;
    asso.ext_flash_pctlgpio_lvl = r.control.ext_flash_pctlgpio_lvl;
    asso.ext_flash_pwrctl_dly = r.control.ext_flash_pwrctl_dly;
    asso.rom_version_int_append_list = r.control.rom_version_int_append_list;
    asso.bl1ro_version_int_append_list = r.control.bl1ro_version_int_append_list;
    asso.bl1_sec_dld_support = r.control.bl1_sec_dld_support;
    asso.forbid_burn_imgbl1 = r.control.forbid_burn_imgbl1;
    asso.bootloader2_support = r.control.bootloader2_support;
    asso.sec_dld_blimg_develop_upg_en = r.control.sec_dld_blimg_develop_upg_en;

    // The missing-forced-flex record is copied into a new shared object owned by the tree.
    tree->GetAssoLdRslt().t_flxfile_not_exit_errinfo =
        std::make_shared<SharedDefs::FlxFLNotExistErrInfo>(r.t_flxfile_not_exit_errinfo);

    // The port filters and the second-port command go to the sub-parameter block.
    SharedDefs::TransSubAParaClass& sub = tree->GetTrSubAPara();
    sub.filter_embedusb = r.config.filter_embedusb;
    sub.filter_externcom = r.config.filter_externcom;
    sub.embedusb_hwid_list = r.config.embedusb_hwid_list;
    sub.filter_explicitcom_list = r.config.filter_explicitcom_list;
    sub.assist_second_port_cmd = r.control.assist_second_port_cmd;

    tree->AutoModeNotSupport = r.control.automode_not_support;
}

} // namespace SetupArgs::detail
