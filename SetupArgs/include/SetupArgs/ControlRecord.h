#pragma once
// The record of [control] and of test_protocol in [test]: reset and
// detection, time-outs and retries, trace switches, header generation,
// secure download, accepted versions, automatic termination, the assist-port
// command, the download control word and the run-time configuration.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SetupArgs {

class TControl {
public:
    int64_t reset = 0;
    std::string dtr_logic;
    std::string rts_logic;
    std::optional<std::string> trace;   // hexadecimal trace mask as text
    int64_t genhead = 0;
    int64_t max_preamble_cnt = 16;      // the load sets 16 when a file leaves it out
    int64_t msg_waittime = 5;           // likewise 5
    int64_t lpc_recover_en = 0;
    int64_t detect = 0;
    int64_t prempt_detect_time = 6;     // likewise 6
    int64_t pullup_qspi = 0;
    int64_t remap_dld_addr = 0;
    int64_t dribble_dld_en = 0;
    int64_t bl1_sec_dld_support = 0;
    int64_t forbid_burn_imgbl1 = 0;
    int64_t sec_nego_force_creat_test = 0;
    int64_t bootloader2_support = 0;
    int64_t sec_dld_blimg_develop_upg_en = 0;
    int64_t rom_version_int = 0;
    int64_t bl1ro_version_int = 0;
    std::vector<int64_t> rom_version_int_append_list;
    std::vector<int64_t> bl1ro_version_int_append_list;
    std::string auto_terminate_list;    // "reset", "poweroff", "resetdldboot" joined by ","
    int64_t automode_not_support = 0;
    std::string assist_second_port_cmd;
    int64_t dld_upg_ctrl_valid = 0;
    int64_t dld_upg_connwait_100ms_cnt = 5;  // kept likewise
    int64_t dld_upg_ctrlwait_100ms_cnt = 10; // kept likewise
    int64_t pr_runtime_ctrl_en = 0;
    int64_t chip_ctl_para_en = 0;
    int64_t board_ctl_para_en = 0;
    int64_t verify_flash_size_need = 0;
    int64_t io_vol_18_or_33 = 0;
    int64_t ext_flash_freq_seq = 0;
    int64_t ext_flash_pwrctl_need = 0;
    int64_t ext_flash_pwrctl_gpio = 0;
    int64_t ext_flash_pctlgpio_lvl = 1; // no key sets it
    int64_t ext_flash_pwrctl_dly = 0;

    // Written by every load that reaches [control]; until then they hold the
    // values such a load gives when the key is absent.
    std::string detect_support_tips;
    int64_t premptest = -1;
    int64_t prmptime = -1;
    int64_t trc_ser_int = 0;
    std::string externreset;
    int64_t externreset_waittime = 60; // seconds
    std::string atreset;
    int64_t atbaud = 9600;
    int64_t detcnt = 3;
    std::string test_protocol;
};

} // namespace SetupArgs
