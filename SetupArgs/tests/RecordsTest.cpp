// Section records, line configuration, package information and the USB
// hardware id's vendor number: initial values and operations.
#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport/Logging.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/UsbVendorId.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

using TestSupport::TempDir;

// Builds a fresh LinePara that is marked valid, with the given port, second associated port and
// index. A new record is made on each call, so tests can compare by pointer.
std::shared_ptr<LinePara> Line(const std::string& port, const std::string& snd, int64_t idx) {
    auto l = std::make_shared<LinePara>();
    l->port = port;
    l->snd_ass_port = snd;
    l->valid = 1;
    l->idx = idx;
    return l;
}

// Both lookups return 0 on an empty LineConfig, even for the empty name. Once COM1 (no second
// port) and COM2 (second port COM1) are added, the table shows that matching is exact: it is
// case-sensitive and does not trim, so "com1" and "COM1 " miss.
TEST(LineConfig, DuplicatePortChecks) {
    LineConfig lc;
    EXPECT_EQ(lc.IsPortExist("COM1"), 0);
    EXPECT_EQ(lc.IsSndAssPortExist(""), 0);
    lc.AddLine(Line("COM1", "", 0));
    lc.AddLine(Line("COM2", "COM1", 1));
    struct Case {
        const char* name;
        int main;
        int snd;
    };
    // Each row gives a name, then the expected IsPortExist, then the expected IsSndAssPortExist.
    // "COM1" hits both because it is COM2's second port too. "" hits only the second-port check
    // because COM1's second port is empty.
    const Case cases[] = {
        {"COM1", 1, 1}, {"COM2", 1, 0}, {"com1", 0, 0}, {"COM1 ", 0, 0}, {"", 0, 1}, {"COM3", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lc.IsPortExist(c.name), c.main);
        EXPECT_EQ(lc.IsSndAssPortExist(c.name), c.snd);
    }
}

// AddLine does not drop duplicates: the same shared record added twice gives two entries holding
// that one pointer. Reset empties the list, but a linenum set before it survives.
TEST(LineConfig, AddLineKeepsTheRecordAndResetKeepsLineNum) {
    LineConfig lc;
    // linenum is optional and stays unset until SetLineNum is called.
    EXPECT_FALSE(lc.linenum.has_value());
    auto l = Line("COM1", "", 0);
    lc.AddLine(l);
    lc.AddLine(l);
    ASSERT_EQ(lc.tLineList.size(), 2u);
    EXPECT_EQ(lc.tLineList[0], l);
    EXPECT_EQ(lc.tLineList[1], l);
    lc.SetLineNum(2);
    lc.Reset();
    EXPECT_TRUE(lc.tLineList.empty());
    EXPECT_EQ(lc.linenum, 2);
}

// SetLineNum stores 0 through 32 unchanged and without logging. Anything above 32 is stored as 32
// and logs a line containing "linenum": 33 gives 32, and 0xFFFFFFFF also gives 32.
TEST(LineConfig, LineCountAboveTheLimitIsClamped) {
    struct Case {
        int64_t in;
        int64_t out;
        bool logged;
    };
    const Case cases[] = {
        {0, 0, false}, {1, 1, false}, {32, 32, false}, {33, 32, true}, {0xFFFFFFFF, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // A new LineConfig and log capture for each row keep one row's log line from being counted
        // in the next.
        LineConfig lc;
        TestSupport::LogCapture cap;
        lc.SetLineNum(c.in);
        EXPECT_EQ(lc.linenum, c.out);
        EXPECT_EQ(cap.Contains("linenum"), c.logged);
    }
}

// GetVIDInt reads usb_vid as hexadecimal in either case and with an optional "0x" prefix, so
// "6e2f" gives 0x6E2F. Empty, non-hex or negative text, or a value wider than 32 bits such as
// "1FFFFFFFF", gives 0xFFFFFFFF and logs "GetVIDInt except".
TEST(UsbHwid, VendorIdReadsAsHexadecimal) {
    struct Case {
        const char* vid;
        int64_t value;
    };
    const Case cases[] = {
        {"6E2F", 0x6E2F}, {"6e2f", 0x6E2F}, {"0001", 1}, {"0x1A86", 0x1A86},
        {"", 0xFFFFFFFF}, {"XYZ", 0xFFFFFFFF}, {"-1", 0xFFFFFFFF}, {"1FFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vid);
        // The second argument is held fixed, so only the vendor text varies between rows.
        const SharedDefs::USBHwidClass id(c.vid, "0001");
        // The capture starts after the id is built, so it sees only what GetVIDInt logs.
        TestSupport::LogCapture cap;
        EXPECT_EQ(GetVIDInt(id), c.value);
        EXPECT_EQ(cap.Contains("GetVIDInt except"), c.value == 0xFFFFFFFF);
        EXPECT_EQ(id.usb_vid, c.vid); // kept as configured
    }
}

// StoreAndTestRegenedV accepts only the three exact lowercase state texts, returning 1 and storing
// the matching constant. Any other text returns 0 and leaves the stored value as it was, which the
// loop checks against the earlier forward state after each bad input.
TEST(PackageInfo, RegenerationStateTexts) {
    PackageInfo p;
    EXPECT_EQ(p.StoreAndTestRegenedV("forward_regened"), 1);
    EXPECT_EQ(p.pkg_inicfg_regened_intv, SharedDefs::PkgFwdRegenedStateIntV);
    for (const char* bad : {"Forward_Regened", "", "forward_regened ", "unknown"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(p.StoreAndTestRegenedV(bad), 0);
        EXPECT_EQ(p.pkg_inicfg_regened_intv, SharedDefs::PkgFwdRegenedStateIntV);
    }
    EXPECT_EQ(p.StoreAndTestRegenedV("backward_restored"), 1);
    EXPECT_EQ(p.pkg_inicfg_regened_intv, SharedDefs::PkgBwdRegenedStateIntV);
    EXPECT_EQ(p.StoreAndTestRegenedV("initial_no_change"), 1);
    EXPECT_EQ(p.pkg_inicfg_regened_intv, SharedDefs::PkgInitialNoChgStateIntV);
}

// Both checks return 0 while pkgflag is 0, even though the paths exist. With pkgflag set, a
// directory passes as the extractor, and the package check fails for a missing file and for an
// empty path.
TEST(PackageInfo, ExtractorAndPackageChecks) {
    TempDir dir;
    // A one-byte file is enough to make the package path exist.
    dir.Write("pkg.bin", "x");
    PackageInfo p;
    p.pkg_extract_exe = dir.Path(); // a folder counts as existing
    p.arg_pkg_path_val = dir.Path("pkg.bin");
    EXPECT_EQ(p.valid_exe(), 0); // package mode off
    EXPECT_EQ(p.valid_pkg(), 0);
    p.pkgflag = 1;
    EXPECT_EQ(p.valid_exe(), 1);
    EXPECT_EQ(p.valid_pkg(), 1);
    p.arg_pkg_path_val = dir.Path("none.bin");
    EXPECT_EQ(p.valid_pkg(), 0);
    p.arg_pkg_path_val = "";
    EXPECT_EQ(p.valid_pkg(), 0);
}

// After reset, pkgflag is 0 and the selection is back to 1, 1 and "_images". pkg_extract_para_list
// is a new empty vector, not the old one cleared: the pointer kept before reset still sees its one
// item.
TEST(PackageInfo, LoadDefaultGivesNewSelection) {
    PackageInfo p;
    EXPECT_EQ(p.arg_extract_opt, "-E");
    EXPECT_EQ(p.arg_pkg_path_opt, "-input");
    EXPECT_EQ(p.arg_info_path_opt, "-info");
    EXPECT_EQ(p.arg_info_path_val, "imagedata.json");
    EXPECT_EQ(p.arg_extract_dir_opt, "");
    p.selinfo.select_ovwr_storcfg = 0;
    p.selinfo.selected_regen_sub_targedir = 0;
    p.selinfo.selected_regen_subdir_postfix = "_x";
    p.pkgflag = 1;
    p.pkg_extract_para_list->push_back("-E");
    const std::shared_ptr<std::vector<std::string>> handedOut = p.pkg_extract_para_list;
    p.reset();
    EXPECT_EQ(p.pkgflag, 0);
    EXPECT_EQ(p.selinfo.select_ovwr_storcfg, 1);
    EXPECT_EQ(p.selinfo.selected_regen_sub_targedir, 1);
    EXPECT_EQ(p.selinfo.selected_regen_subdir_postfix, "_images");
    EXPECT_TRUE(p.pkg_extract_para_list->empty());
    EXPECT_EQ(handedOut->size(), 1u); // a list handed out before keeps its items
}

// TBl2img::reset clears blhead, bl, blskip and headaddr_check_flag but not burnaddr. The check
// after setting 0x1000 shows that an address set before reset survives it.
TEST(SectionRecords, InitialValuesAndSecondBootloaderReset) {
    const TSecurity s;
    EXPECT_FALSE(s.ghash.has_value());
    EXPECT_EQ(s.use_key_union, 0);
    EXPECT_EQ(s.curve_type, "curve_256");
    EXPECT_FALSE(s.keyfile.has_value());

    TBl2img b;
    EXPECT_FALSE(b.burnaddr.has_value());
    b.reset();
    EXPECT_EQ(b.blhead, "");
    EXPECT_EQ(b.bl, "");
    EXPECT_FALSE(b.blskip.has_value());
    EXPECT_EQ(b.headaddr_check_flag, 0);
    EXPECT_FALSE(b.burnaddr.has_value()); // reset leaves the address alone
    b.burnaddr = 0x1000;
    b.reset();
    EXPECT_EQ(b.burnaddr, 0x1000);

    // A default TControl carries fixed counts and wait values, and trace stays unset.
    const TControl c;
    EXPECT_EQ(c.max_preamble_cnt, 16);
    EXPECT_EQ(c.msg_waittime, 5);
    EXPECT_EQ(c.prempt_detect_time, 6);
    EXPECT_EQ(c.dld_upg_connwait_100ms_cnt, 5);
    EXPECT_EQ(c.dld_upg_ctrlwait_100ms_cnt, 10);
    EXPECT_EQ(c.ext_flash_pctlgpio_lvl, 1);
    EXPECT_FALSE(c.trace.has_value());
}

// StorageCfg::reset returns every changed field to its constructed default: the list text is
// empty, cp_flash_size is 0 and the source is the default value. The image list and the external
// storage map are emptied.
TEST(StorageCfg, ResetGivesDefaultsAndNewContainers) {
    StorageCfg st;
    EXPECT_EQ(st.ap_flash_base_addr, 0x800000);
    EXPECT_EQ(st.ap_flash_size, 0x400000);
    EXPECT_EQ(st.cp_flash_base_addr, 0x8800000);
    EXPECT_EQ(st.cp_flash_size, 0);
    EXPECT_EQ(st.stor_cfg_src, SharedDefs::StorFrDefCfgVal);
    st.opt_storage_list = "cp_flash";
    st.ap_flash_spec_images = {"a"};
    st.cp_flash_size = 0x100000;
    st.stor_cfg_src = SharedDefs::StorFrIniCfgSrc;
    SharedDefs::StorResClass ef;
    ef.name = "EF";
    // SetExtStor puts an "EF" entry in ext_stor_dict, so the reset has an entry to clear.
    SharedDefs::SetExtStor(st.ext_stor_dict, "EF", ef);
    const std::vector<std::string> handedOut = st.ap_flash_spec_images;
    st.reset();
    EXPECT_EQ(st.opt_storage_list, "");
    EXPECT_TRUE(st.ap_flash_spec_images.empty());
    EXPECT_TRUE(st.ext_stor_dict.empty());
    EXPECT_EQ(st.cp_flash_size, 0);
    EXPECT_EQ(st.stor_cfg_src, SharedDefs::StorFrDefCfgVal);
    EXPECT_EQ(handedOut.size(), 1u);
}

} // namespace
} // namespace SetupArgs
