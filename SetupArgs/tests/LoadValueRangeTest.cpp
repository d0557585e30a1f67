// Configured values that cannot be taken as written. Where a board or a file
// is at stake (addresses, sizes, storages, image identifiers, paths) the load
// fails with a line naming section, key and text; elsewhere the default is
// used after a warning that names key, text and the value used; a value that
// a 32-bit field cannot hold, a switch's included, fails the load unless the
// load clamps the key, which then reads it as too large and logs the clamp.
#include "LoadTestSupport.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PreLoadPara.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/ProductFile.h"

namespace {

using namespace cfgload_test;

class LoadValueRange : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::EnsureProductManagerFile();
        args.cfgfile = dir.Path("config.ini");
        ASSERT_EQ(SetupArgs::SetTopCfgFile(args.cfgfile), 0);
        dir.Write("f.bin", "F");
    }

    // The sections, with the package mode off and an empty [config] unless
    // they bring their own.
    int Load(const std::string& sections) {
        const auto own = [&](const char* s) { return sections.find(s) != std::string::npos; };
        dir.Write("config.ini", (own("[package_info]") ? "" : "[package_info]\npkgflag = 0\n") + sections +
                                    (own("[config]") ? "" : "[config]\n"));
        return SetupArgs::LoadParaToArgs(args);
    }

    CfgDir dir;
    ParaLines lines;
    SharedDefs::ParaArgs args = Args();
};

TEST_F(LoadValueRange, WideOrNegativeValuesFailTheLoadNamingSectionKeyAndValue) {
    const struct {
        const char* sections;
        const char* line;
    } cases[] = {
        {"[bootloader]\nburnaddr = 0x100800000\n", "section[bootloader] option[burnaddr] value 0x100800000"},
        {"[system]\nburnaddr = 10000000000000000\n", "section[system] option[burnaddr] value 10000000000000000"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 100000000\n", "section[flexfile0] option[burnaddr] value 100000000"},
        {"[storage_cfg]\nap_flash_size = -0x10\n", "section[storage_cfg] option[ap_flash_size] value -0x10"},
        {"[control]\nremap_dld_addr = 4294967296\n", "section[control] option[remap_dld_addr] value 4294967296"},
        {"[control]\ndetect = 1\ndetcnt = -1\n", "section[control] option[detcnt] value -1"},
        {"[control]\ndetect = 1\ndetcnt = 0\n", "section[control] option[detcnt] value 0"},
        {"[config]\nlinenum = -1\n", "section[config] option[linenum] value -1"},
        {"[control]\ndld_upg_connwait_100ms_cnt = -1\n",
         "section[control] option[dld_upg_connwait_100ms_cnt] value -1"},
        // Cut to 32 bits the switch would read as 1.
        {"[security]\nhashtype = 4294967297\n", "section[security] option[hashtype] value 4294967297"},
        {"[bootloader]\nblloadskip = -4294967297\n", "section[bootloader] option[blloadskip] value -4294967297"},
        // No upper clamp to take it.
        {"[control]\nprmptime = 4294967301\n", "section[control] option[prmptime] value 4294967301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        EXPECT_EQ(Load(c.sections), SharedDefs::ParameterError);
        EXPECT_TRUE(lines.Contains(c.line));
    }
}

TEST_F(LoadValueRange, TheWidest32BitValuesStillLoad) {
    ASSERT_EQ(Load("[bootloader]\nburnaddr = 0xFFFFFFFF\n[control]\ndetect = 1\ndetcnt = 1\n"
                   "remap_dld_addr = 4294967295\n"),
              0);
    EXPECT_EQ(args.blburnaddr, 0xFFFFFFFF);
    EXPECT_EQ(args.remap_dld_addr, 0xFFFFFFFF);
    EXPECT_EQ(args.detcnt, 1);
    // Detection mode 2 makes one attempt whatever detcnt says.
    EXPECT_EQ(Load("[control]\ndetect = 2\ndetcnt = 0\n"), 0);
}

// A value that fits 32 bits but not the field it is sent in fails the load,
// naming section, key and the field's range; a value is checked where it is
// sent (the assist port's speed with an assist port, the AT reset's with an
// AT reset, the run-time record's values with their element enabled).
TEST_F(LoadValueRange, ValuesTheirWireFieldCannotHoldFailTheLoad) {
    const struct {
        const char* sections;
        const char* line;
    } cases[] = {
        {"[config]\nbaud = 0\n", "section[config] option[baud] value 0 does not fit the field it is sent in (baud "
                                  "rate): 1 to 2147483647"},
        {"[config]\nlinenum = 1\nline_0_com = p0\nline_0_snd_ass_com = p1\nsnd_ass_port_baud = 0\n",
         "section[config] option[snd_ass_port_baud] value 0 does not fit"},
        {"[control]\natreset = at+tqrst=delay,200\natbaud = 2147483648\n",
         "section[control] option[atbaud] value 2147483648 does not fit"},
        {"[control]\ndld_upg_ctrlwait_100ms_cnt = 4294967295\n",
         "section[control] option[dld_upg_ctrlwait_100ms_cnt] value 4294967295 does not fit the field it is sent in "
         "(HostCtrlWait100MsCnt): 0 to 255"},
        // The largest AP flash whose window ends within 4 GiB.
        {"[control]\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\n[storage_cfg]\nap_flash_size = 0xFF800000\n",
         "section[storage_cfg] option[ap_flash_size] value 4088 MB does not fit the field it is sent in (ApFlhSz): 0 "
         "to 255 MB"},
        {"[control]\npr_runtime_ctrl_en = 1\nboard_ctl_para_en = 1\next_flash_pwrctl_gpio = 4294967295\n",
         "section[control] option[ext_flash_pwrctl_gpio] value 4294967295 does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        EXPECT_EQ(Load(c.sections), SharedDefs::ParameterError);
        EXPECT_TRUE(lines.Contains(c.line));
    }
}

TEST_F(LoadValueRange, TheLargestValuesTheirWireFieldsHoldLoad) {
    lines.Clear();
    ASSERT_EQ(Load("[config]\nbaud = 2147483647\n[control]\ndld_upg_connwait_100ms_cnt = 255\n"
                   "dld_upg_ctrlwait_100ms_cnt = 255\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\n"
                   "board_ctl_para_en = 1\next_flash_pwrctl_gpio = 255\next_flash_freq_seq = 1\n"
                   "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\nap_flash_size = 0xFF00000\n"
                   "cp_flash_size = 0x7FFFFFF\ncp_flash_base_addr = 0x10800000\n"), // past the AP window
              0);
    EXPECT_EQ(args.baud, 2147483647);
    EXPECT_EQ(args.dld_upg_connwait_100ms_cnt, 255);
    // The record takes whole MB, as it always did; the cut is said.
    EXPECT_TRUE(lines.Contains("section[storage_cfg] option[cp_flash_size] value 0x7ffffff is not a whole number "
                               "of MB; the board is told 127 MB"));
    // Not sent, not checked: the run-time record is off.
    EXPECT_EQ(Load("[control]\npr_runtime_ctrl_en = 0\nboard_ctl_para_en = 1\next_flash_pwrctl_gpio = 256\n"), 0);
}

// A flash size that is not a whole number of MB is used cut, as the board is
// told it: the load says so, and what the board is told when the run-time
// record carries the sizes.
TEST_F(LoadValueRange, AFlashSizeOfAPartMbIsSaidToBeCheckedInWholeMb) {
    const char* const storage = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\nap_flash_size = 0x480000\n"
                                "cp_flash_size = 0x1FFFFF\n";
    const struct {
        const char* name;
        std::string sections;
        std::string ap, cp;
    } cases[] = {
        {"run-time record off", storage,
         "section[storage_cfg] option[ap_flash_size] value 0x480000 is not a whole number of MB; the flash windows "
         "are checked with 4 MB",
         "section[storage_cfg] option[cp_flash_size] value 0x1fffff is not a whole number of MB; the flash windows "
         "are checked with 1 MB"},
        {"run-time record with the sizes",
         std::string(storage) + "[control]\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\n",
         "section[storage_cfg] option[ap_flash_size] value 0x480000 is not a whole number of MB; the board is told 4 "
         "MB and the flash windows are checked with 4 MB",
         "option[cp_flash_size] value 0x1fffff is not a whole number of MB; the board is told 1 MB and the flash "
         "windows are checked with 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        ASSERT_EQ(Load(c.sections), 0);
        EXPECT_TRUE(lines.Contains(c.ap));
        EXPECT_TRUE(lines.Contains(c.cp));
    }
    lines.Clear();
    ASSERT_EQ(Load("[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_size = 0x500000\n"), 0);
    EXPECT_FALSE(lines.Contains("is not a whole number of MB"));
}

// Every key where a board or a file is at stake, present with a text that
// cannot be read: the load fails, and one error line names section, key and
// text, whichever loader reads the key.
TEST_F(LoadValueRange, UnreadableAddressesSizesStoragesIdentifiersAndPathsFailTheLoad) {
    const std::string choice = "[flexfile0]\nchoose_path_by_chipid = 1\n"
                               "select_chipid_mode = file_chipid_by_ordered_index\nfilepath = f.bin\nindex0_chipid = C0\n";
    const std::string sel = "[package_info]\nselect_product_support = 1\nold_package_defined_product = P\n"
                            "selected_product = P\nselected_base_inicfg_type = uart\n";
    const std::string validPkg = "[package_info]\npkgflag = 1\narg_pkg_path_val = f.bin\n";
    const struct {
        std::string sections;
        const char* section;
        const char* key;
        const char* text;
    } cases[] = {
        {"[bootloader]\nburnaddr = 0x84000O\n", "bootloader", "burnaddr", "0x84000O"},
        {"[bootloader]\nblpath = bl_100%.bin\n", "bootloader", "blpath", "bl_100%.bin"},
        {"[security]\n[bootloader]\nheadpath = h%.bin\n", "bootloader", "headpath", "h%.bin"},
        {"[security]\n[bootloader]\nsign_raw_hdpath = r%.bin\n", "bootloader", "sign_raw_hdpath", "r%.bin"},
        {"[bootld2]\nburnaddr = 0x1000g\n[control]\nbootloader2_support = 1\n", "bootld2", "burnaddr", "0x1000g"},
        {"[bootld2]\nblpath = %.bin\n[control]\nbootloader2_support = 1\n", "bootld2", "blpath", "%.bin"},
        {"[bootld2]\nheadpath = %.bin\n[control]\nbootloader2_support = 1\n", "bootld2", "headpath", "%.bin"},
        {"[system]\nburnaddr = \n", "system", "burnaddr", ""},
        {"[system]\nsyspath = sys_100%.bin\n", "system", "syspath", "sys_100%.bin"},
        {"[security]\n[system]\nheadpath = %.bin\n", "system", "headpath", "%.bin"},
        {"[security]\n[system]\nsign_raw_hdpath = %.bin\n", "system", "sign_raw_hdpath", "%.bin"},
        {"[cp_system]\nburnaddr = 0x8800000.0\n", "cp_system", "burnaddr", "0x8800000.0"},
        {"[cp_system]\ncp_syspath = %.bin\n", "cp_system", "cp_syspath", "%.bin"},
        {"[agentboot]\nagpath = %.bin\n", "agentboot", "agpath", "%.bin"},
        {"[security]\n[agentboot]\nheadpath = %.bin\n", "agentboot", "headpath", "%.bin"},
        {"[security]\nuse_key_union = 1\nkeyfilebl = %.key\n", "security", "keyfilebl", "%.key"},
        {"[security]\nuse_key_union = 1\nkeyfile = %.key\n", "security", "keyfile", "%.key"},
        {"[security]\nprivkeyfilebl = %.key\n", "security", "privkeyfilebl", "%.key"},
        {"[security]\npubkeyfilebl = %.key\n", "security", "pubkeyfilebl", "%.key"},
        {"[security]\nprivkeyfile = %.key\n", "security", "privkeyfile", "%.key"},
        {"[security]\npubkeyfile = %.key\n", "security", "pubkeyfile", "%.key"},
        {"[storage_cfg]\nopt_storage_list = ap_flash%\n", "storage_cfg", "opt_storage_list", "ap_flash%"},
        {"[storage_cfg]\nap_flash_spec_images = %s\n", "storage_cfg", "ap_flash_spec_images", "%s"},
        {"[storage_cfg]\ncp_flash_spec_images = %s\n", "storage_cfg", "cp_flash_spec_images", "%s"},
        {"[storage_cfg]\nformat_path = %.bin\n", "storage_cfg", "format_path", "%.bin"},
        {"[storage_cfg]\nap_flash_size = 4M\n", "storage_cfg", "ap_flash_size", "4M"},
        {"[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 1M\n", "storage_cfg", "cp_flash_size",
         "1M"},
        {"[storage_cfg]\ncp_flash_base_addr = 0x88OOOOO\n", "storage_cfg", "cp_flash_base_addr", "0x88OOOOO"},
        {"[storage_cfg]\next_stor_info = NAME:EF00,BASE_LNA:%\n", "storage_cfg", "ext_stor_info",
         "NAME:EF00,BASE_LNA:%"},
        {"[control]\nremap_dld_addr = 0x100\n", "control", "remap_dld_addr", "0x100"},
        // A skip or forbid flag read as 0 would burn what the user meant to leave out.
        {"[agentboot]\nagloadskip = yes\n", "agentboot", "agloadskip", "yes"},
        {"[bootloader]\nblloadskip = yes\n", "bootloader", "blloadskip", "yes"},
        {"[bootld2]\nblloadskip = on\n", "bootld2", "blloadskip", "on"},
        {"[system]\nsysloadskip = 1.0\n", "system", "sysloadskip", "1.0"},
        {"[cp_system]\ncp_sysloadskip = y\n", "cp_system", "cp_sysloadskip", "y"},
        {"[control]\nbl1_sec_dld_support = 1\nforbid_burn_imgbl1 = on\n", "control", "forbid_burn_imgbl1", "on"},
        {"[flexfile0]\nfilepath = %.bin\n", "flexfile0", "filepath", "%.bin"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 0x9000O\n", "flexfile0", "burnaddr", "0x9000O"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 0x9000\nstorage_type = ap%\n", "flexfile0", "storage_type", "ap%"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 0x9000\nbindtype = %\n", "flexfile0", "bindtype", "%"},
        {choice + "burnaddr = 0x9000\nindex0_compseq = 0:%\n", "flexfile0", "index0_compseq", "0:%"},
        {choice + "burnaddr = 0x9000\nfilepath1 = g%.bin\nindex1_chipid = C1\n", "flexfile0", "filepath1", "g%.bin"},
        {choice + "burnaddr = 0x9000\nfilepath1 = f.bin\nindex1_chipid = C%\n", "flexfile0", "index1_chipid", "C%"},
        {"[pkgflx0]\nfilepath = %.bin\n", "pkgflx0", "filepath", "%.bin"},
        {"[pkgflx0]\nfilepath = f.bin\nburnaddr = O\n", "pkgflx0", "burnaddr", "O"},
        {"[pkgflx0]\nfilepath = f.bin\nstorage_type = %\n", "pkgflx0", "storage_type", "%"},
        {"[pkgflx0]\nfilepath = f.bin\nbindtype = %\n", "pkgflx0", "bindtype", "%"},
        {"[package_info]\npkg_extract_exe = %.exe\n", "package_info", "pkg_extract_exe", "%.exe"},
        {"[package_info]\narg_pkg_path_val = %.pkg\n", "package_info", "arg_pkg_path_val", "%.pkg"},
        {validPkg + "arg_info_path_val = %.json\n", "package_info", "arg_info_path_val", "%.json"},
        {validPkg + "arg_extract_dir_val = %\n", "package_info", "arg_extract_dir_val", "%"},
        {sel + "pkg_bins_regen_targetdir = %\n", "package_info", "pkg_bins_regen_targetdir", "%"},
        {sel + "pkg_bins_regen_targetdir = r\nselected_regen_subdir_postfix = %\n", "package_info",
         "selected_regen_subdir_postfix", "%"},
        {sel + "pkg_bins_regen_targetdir = r\nselect_mvr_ovwrcfg_path = %\n", "package_info",
         "select_mvr_ovwrcfg_path", "%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        EXPECT_EQ(Load(c.sections), SharedDefs::ParameterError);
        const std::string line = std::string("invalid config, section[") + c.section + "] option[" + c.key +
                                 "] value \"" + c.text + "\" ";
        int named = 0;
        for (const auto& e : lines.Error()) named += e.rfind(line, 0) == 0;
        EXPECT_EQ(named, 1) << line;
    }
}

// Every other typed key keeps its default for a text it cannot read, and the
// warning says which key, which text and which value is used: never the line
// of an absent key.
TEST_F(LoadValueRange, OtherUnreadableKeysWarnAndTakeTheirDefault) {
    const struct {
        const char* sections;
        const char* section;
        const char* key;
        const char* text;
        const char* used;
    } cases[] = {
        {"[config]\nlinenum = two\n", "config", "linenum", "two", "1"},
        {"[config]\nbaud = fast\n", "config", "baud", "fast", "115200"},
        {"[config]\nsnd_ass_port_baud = x\n", "config", "snd_ass_port_baud", "x", "0"},
        {"[config]\nagbaud = x\n", "config", "agbaud", "x", "0"},
        {"[config]\nfilter_embedusb = on\n", "config", "filter_embedusb", "on", "0"},
        {"[config]\nline_0_com = COM%\n", "config", "line_0_com", "COM%", "\"\""},
        {"[security]\nhashtype = yes\n", "security", "hashtype", "yes", "0"},
        {"[security]\ncurve_type = %\n", "security", "curve_type", "%", "\"0\""},
        {"[security]\nuse_key_union = yes\n", "security", "use_key_union", "yes", "no value"},
        {"[agentboot]\nagpath = a.bin\ntool_basedir = yes\n", "agentboot", "tool_basedir", "yes", "0"},
        {"[control]\ndetect = x\n", "control", "detect", "x", "0"},
        {"[control]\nreset = x\n", "control", "reset", "x", "0"},
        {"[control]\ndtr_logic = %\n", "control", "dtr_logic", "%", "\"\""},
        {"[control]\ntrc_ser = zz\n", "control", "trc_ser", "zz", "0"},
        {"[control]\nexternreset = %\n", "control", "externreset", "%", "\"\""},
        {"[control]\natbaud = x\n", "control", "atbaud", "x", "9600"},
        {"[control]\ndetcnt = x\n", "control", "detcnt", "x", "3"},
        {"[control]\npullup_qspi = x\n", "control", "pullup_qspi", "x", "0"},
        {"[control]\nbl1_sec_dld_support = x\n", "control", "bl1_sec_dld_support", "x", "0"},
        {"[control]\ndld_upg_connwait_100ms_cnt = x\n", "control", "dld_upg_connwait_100ms_cnt", "x", "5"},
        {"[control]\npr_runtime_ctrl_en = 1\nboard_ctl_para_en = 1\next_flash_pwrctl_gpio = x\n", "control",
         "ext_flash_pwrctl_gpio", "x", "0"},
        {"[control]\nbootloader2_support = x\n", "control", "bootloader2_support", "x", "0"},
        {"[test]\ntest_protocol = %\n", "test", "test_protocol", "%", "\"\""},
        {"[package_info]\npkgflag = yes\n", "package_info", "pkgflag", "yes", "0"},
        {"[package_info]\narg_extract_opt = %\n", "package_info", "arg_extract_opt", "%", "\"\""},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 0x9000\nfile_optional_or_forced = yes\n", "flexfile0",
         "file_optional_or_forced", "yes", "0"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 0x9000\nchoose_path_by_chipid = yes\n", "flexfile0",
         "choose_path_by_chipid", "yes", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        EXPECT_EQ(Load(c.sections), 0);
        const std::string head = std::string("config section[") + c.section + "] option[" + c.key + "] value \"" +
                                 c.text + "\" ";
        const std::string tail = std::string("; ") + c.used + " used instead";
        int named = 0;
        for (const auto& w : lines.Warn())
            named += w.rfind(head, 0) == 0 && w.ends_with(tail);
        EXPECT_EQ(named, 1) << head << "..." << tail;
        EXPECT_FALSE(lines.Contains(std::string("CfgGetOpt except:section[") + c.section + "] and option[" + c.key +
                                    "]"));
    }
    // The default is what the record holds.
    ASSERT_EQ(Load("[config]\nbaud = fast\n[control]\ndetcnt = x\n"), 0);
    EXPECT_EQ(args.baud, 115200);
    EXPECT_EQ(args.detcnt, 3);
}

// A skip flag that reads as a number keeps the reading it always had: 1
// skips, any other number burns.
TEST_F(LoadValueRange, ReadableSkipFlagsKeepTheirReading) {
    const struct {
        const char* text;
        int64_t skip;
    } cases[] = {{"1", 1}, {" 1 ", 1}, {"2", 0}, {"0", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Load(std::string("[bootloader]\nblloadskip = ") + c.text + "\n[system]\nsysloadskip = " + c.text +
                       "\n"),
                  0);
        EXPECT_EQ(args.blskip, c.skip);
        EXPECT_EQ(args.sysskip, c.skip);
    }
}

// A key the load clamps reads a negative value as its low 32 bits, as ever,
// and one wider than 32 bits as 0xFFFFFFFF, with a warning naming it: both
// meet the clamp as too large, and its line says what became of them. A
// raise the load gives a small value is said too. The load goes on.
TEST_F(LoadValueRange, ClampedKeysTakeNegativeAndWideValuesAsTooLarge) {
    const struct {
        const char* sections;
        int64_t SharedDefs::ParaArgs::*field;
        int64_t value;
        const char* line;   // the clamp's error line, or none
        const char* wide;   // the text of the warning for a wide value, or none
    } cases[] = {
        {"[control]\nmax_preamble_cnt = -1\n", &SharedDefs::ParaArgs::max_preamble_cnt, 16,
         "max_preamble_cnt too large 4294967295, set to 16", nullptr},
        {"[control]\nmax_preamble_cnt = 4294967305\n", &SharedDefs::ParaArgs::max_preamble_cnt, 16,
         "max_preamble_cnt too large 4294967295, set to 16", "4294967305"},
        {"[control]\nmax_preamble_cnt = many\n", &SharedDefs::ParaArgs::max_preamble_cnt, 8,
         "max_preamble_cnt too small 0, set to 8", nullptr},
        {"[control]\nmsg_waittime = -1\n", &SharedDefs::ParaArgs::msg_waittime, 5,
         "msg_waittime too large 4294967295, set to 5", nullptr},
        {"[control]\nmsg_waittime = -99999999999999999999\n", &SharedDefs::ParaArgs::msg_waittime, 5,
         "msg_waittime too large 4294967295, set to 5", "-99999999999999999999"},
        {"[control]\nprempt_detect_time = -1\n", &SharedDefs::ParaArgs::prempt_detect_time, 6,
         "prempt_detect_time too large 4294967295, set to 6", nullptr},
        {"[control]\nprempt_detect_time = 0x1\n", &SharedDefs::ParaArgs::prempt_detect_time, 6,
         "prempt_detect_time too small 0, set to 6", nullptr},
        {"[control]\nprmptime = -1\n", &SharedDefs::ParaArgs::prmptime, 4294967295, nullptr, nullptr},
        {"[control]\nprmptime = 5\n", &SharedDefs::ParaArgs::prmptime, 10, "prmptime too small 5, set to 10",
         nullptr},
        {"[config]\nagbaud = -1\n", &SharedDefs::ParaArgs::agbaud, 3200000,
         "agbaud too big 4294967295, set to 3200000", nullptr},
        {"[config]\nagbaud = 4294967296\n", &SharedDefs::ParaArgs::agbaud, 3200000,
         "agbaud too big 4294967295, set to 3200000", "4294967296"},
        {"[config]\nagbaud = 18446744073709551617\n", &SharedDefs::ParaArgs::agbaud, 3200000,
         "agbaud too big 4294967295, set to 3200000", "18446744073709551617"},
        {"[config]\nagbaud = 9600\n", &SharedDefs::ParaArgs::agbaud, 115200, "agbaud too small 9600, set to 115200",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        ASSERT_EQ(Load(c.sections), 0);
        EXPECT_EQ(args.*c.field, c.value);
        if (c.line) {
            EXPECT_TRUE(lines.Has(Journal::Level::Error, c.line));
        }
        if (c.wide) {
            EXPECT_TRUE(lines.Contains(std::string("value \"") + c.wide +
                                       "\" does not fit 32 bits; read as 4294967295, which the key's range then limits"));
        } else {
            EXPECT_FALSE(lines.Contains("does not fit 32 bits"));
        }
    }
}

TEST_F(LoadValueRange, PreLoadRefusesAWideOrUnreadableFlashValue) {
    const std::pair<const char*, const char*> cases[] = {
        {"[storage_cfg]\ncp_flash_base_addr = 0x188000000\n",
         "section[storage_cfg] option[cp_flash_base_addr] value 0x188000000"},
        // Read, as by the load, where the CP flash is listed.
        {"[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x1OOOOO\n",
         "section[storage_cfg] option[cp_flash_size] value \"0x1OOOOO\""},
    };
    for (const auto& [text, line] : cases) {
        dir.Write("config.ini", text);
        SetupArgs::TPreLoadPara values;
        EXPECT_EQ(SetupArgs::PreLoadConstPara(args.cfgfile, values), SharedDefs::ParameterError);
        EXPECT_TRUE(lines.Contains(line));
    }
}

TEST_F(LoadValueRange, AFileThatDoesNotParseNamesTheLineAndCause) {
    dir.Write("config.ini", "[config]\nlinenum = 1\nno separator here\n");
    SetupArgs::TPreLoadPara values;
    EXPECT_EQ(SetupArgs::PreLoadConstPara(args.cfgfile, values), SharedDefs::FileCheckErr);
    EXPECT_EQ(SetupArgs::LoadParaToArgs(args), SharedDefs::FileCheckErr);
    EXPECT_TRUE(lines.Contains("please check it: " + args.cfgfile + ":3: line without '=' or ':'"));
}

} // namespace
