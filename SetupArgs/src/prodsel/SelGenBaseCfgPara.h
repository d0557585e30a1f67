#pragma once
// What product selection generation decided about one run, handed from the
// step that records the selection to the steps that generate from it.
#include <cstdint>
#include <string>

#include "SharedDefs/Constants.h"

namespace SetupArgs {

class SelGenBaseCfgPara {
public:
    SelGenBaseCfgPara(std::string selected_product_, int select_product_changed_, int select_uart_or_usb_)
        : select_uart_or_usb(select_uart_or_usb_), select_product_changed(select_product_changed_),
          selected_product(std::move(selected_product_)) {}

    void SetMVRPrMgrCfgChg(int v) { mvr_prmgrcfg_changed = v; }
    int GetMVRPrMgrCfgChg() const { return mvr_prmgrcfg_changed; }
    void SetMVROvwrCfgPath(std::string v) { selected_mvr_ovwrcfg_ini_path = std::move(v); }
    const std::string& GetMVROvwrCfgPath() const { return selected_mvr_ovwrcfg_ini_path; }
    int64_t GetCargSyncMode() const { return carg_pkg_sync_mode; }
    void SetCargSyncMode(int64_t v) { carg_pkg_sync_mode = v; }

    int select_uart_or_usb;     // 0 the product's uart base ini, 1 its usb one
    int select_product_changed; // 1 when this run wrote a new selected_product
    std::string selected_product;

private:
    int mvr_prmgrcfg_changed = 0;
    std::string selected_mvr_ovwrcfg_ini_path; // "" names no overwrite ini
    int64_t carg_pkg_sync_mode = SharedDefs::SynIniCfgBinsDrawFromPkg;
};

} // namespace SetupArgs
