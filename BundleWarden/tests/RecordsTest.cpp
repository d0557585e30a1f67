/*
 * Tests the package records and the controller's small state helpers. Image items are checked for
 * their empty state, their in-place reset, and a full path built from the owning CPkgInfo's
 * extraction folder. CPkgInfo is checked for its fixed slot lists, its load flags, the
 * tool-version format threshold, and the difference between its partial and full resets. The
 * controller is checked for its run flags, its check-result log lines, and its conversion of hash
 * text to bytes, including the errors raised on bad text.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "BundleTest.h"

using namespace BundleTest;
using BundleWarden::CPkgCheckResult;
using BundleWarden::CPkgImageItem;
using BundleWarden::CPkgInfo;

namespace {

// An empty item has no address, size 0xFFFFFFFF, an empty name and bind type, no hash, and zero
// flags. The same check serves for new items and for reset ones.
void ExpectEmpty(const CPkgImageItem& item) {
    EXPECT_FALSE(item.GetAddr().has_value());
    EXPECT_EQ(item.GetFileMSize(), 0xFFFFFFFFu);
    EXPECT_EQ(item.GetFileName(), "");
    EXPECT_EQ(item.GetBindType(), "");
    EXPECT_EQ(item.GetExtImgFlag(), 0);
    EXPECT_EQ(item.valid, 0);
    EXPECT_FALSE(item.hashv.has_value());
}

// Sets every field ExpectEmpty looks at to a non-empty value, so a reset that skipped any one
// field would fail the check.
void FillItem(CPkgImageItem& item) {
    item.addr = 5;
    item.filename = "a.bin";
    item.hashv = SharedDefs::Bytes(32, 1);
    item.bindtype = "BL";
    item.ext_img_flag = 1;
    item.valid = 1;
    item.filemsize = 9;
}

// Reset empties the item in place but keeps its pointer to the owning CPkgInfo, which GetFullPath
// reads the folder from.
TEST(PkgRecords, ImageItemsStartEmptyAndResetInPlace) {
    CPkgInfo info;
    CPkgImageItem& item = info.bl_image;
    ExpectEmpty(item);
    EXPECT_EQ(item.ModName, "BundleWarden");
    FillItem(item);
    item.reset();
    ExpectEmpty(item);
    EXPECT_EQ(item.pkginfo, &info);
}

// The owning info's pkg_extdir is joined with the item's name and normalised. For example,
// "/x/ext/" + "sub//b.bin" gives "/x/ext/sub/b.bin". An absolute name ignores the folder, and an
// empty folder with an empty name gives ".".
TEST(PkgRecords, FullPathJoinsTheRecordedExtractionFolder) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/ext", "a.bin", "/x/ext/a.bin"},
        {"/x/ext/", "sub//b.bin", "/x/ext/sub/b.bin"},
        {"/x/ext", "sub/../c.bin", "/x/ext/c.bin"},
        {"/x/ext", "./d.bin", "/x/ext/d.bin"},
        {"/x/ext", "/abs/e.bin", "/abs/e.bin"},
        {"", "f.bin", "f.bin"},
        {"", "", "."},
        {"rel/dir", "", "rel/dir"},
    };
    for (const Case& k : cases) {
        CPkgInfo info;
        info.extract_sync_rec.pkg_extdir = k.folder;
        info.ap_image.filename = k.name;
        EXPECT_EQ(info.ap_image.GetFullPath(), k.expected) << k.folder << " + " << k.name;
    }
    // Asked anew each time, also after the item was reset.
    CPkgInfo info;
    info.cp_image.filename = "g.bin";
    info.extract_sync_rec.pkg_extdir = "/one";
    EXPECT_EQ(info.cp_image.GetFullPath(), "/one/g.bin");
    info.extract_sync_rec.pkg_extdir = "/two";
    info.cp_image.reset();
    // Reset left an empty name, so only the current folder remains.
    EXPECT_EQ(info.cp_image.GetFullPath(), "/two");
}

// Reset clears the need flag, all three strings and both lists.
TEST(PkgRecords, CheckResultResetEmptiesEverything) {
    CPkgCheckResult r;
    r.chkrst_need = 1;
    r.chk_info_path = "p";
    r.chk_image_dir = "d";
    r.chk_last_sync_timestr = "t";
    r.chk_sync_bins_str_list = {"a", "b"};
    r.chk_loc_target_str_list = {"c"};
    r.reset();
    EXPECT_EQ(r.chkrst_need, 0);
    EXPECT_EQ(r.chk_info_path + r.chk_image_dir + r.chk_last_sync_timestr, "");
    EXPECT_TRUE(r.chk_sync_bins_str_list.empty());
    EXPECT_TRUE(r.chk_loc_target_str_list.empty());
}

// A new record holds 20 flex slots and 50 data-image slots, all empty. Its counts and load flags
// are zero, its sync mode is -1 and its digest type is "hash256".
TEST(PkgInfo, ANewRecordHoldsEmptySlotsAndNothingLoaded) {
    CPkgInfo info;
    ASSERT_EQ(info.pkgflx_img_list.size(), 20u);
    ASSERT_EQ(info.mvrgd_img_list.size(), 50u);
    for (const auto& item : info.pkgflx_img_list) ExpectEmpty(item);
    for (const auto& item : info.mvrgd_img_list) ExpectEmpty(item);
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 0);
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 0);
    EXPECT_EQ(info.GetPrimLoaded() + info.GetPrimMvrLoaded(), 0);
    EXPECT_EQ(info.GetCargSyncMode(), -1);
    EXPECT_EQ(info.pkgcarg.GetProdName(), "");
    EXPECT_EQ(info.GetExtSyncRecImgDir(), "");
    EXPECT_EQ(info.GetPToolVerNumber(), 0);
    EXPECT_EQ(info.ChkPToolVerOldOrNewFmt(), 0);
    EXPECT_EQ(info.GetPToolVerLoaded() + info.GetCargLoaded() + info.GetExtSyncRecLoaded(), 0);
    EXPECT_EQ(info.digest_type, "hash256");
}

// Any version below 111, including zero and negative values, counts as the old format.
TEST(PkgInfo, ToolVersion111StartsTheNewFormat) {
    const std::pair<int64_t, int> cases[] = {{0, 0}, {110, 0}, {111, 1}, {112, 1}, {-5, 0}};
    for (const auto& [version, fmt] : cases) {
        CPkgInfo info;
        info.SetPToolVerNumber(version);
        EXPECT_EQ(info.ChkPToolVerOldOrNewFmt(), fmt) << version;
    }
}

// SetPrimMvrLoaded sets only its own flag, while SetPrimLoaded sets the data-image flag as well.
TEST(PkgInfo, LoadFlags) {
    CPkgInfo a;
    a.SetPrimMvrLoaded();
    EXPECT_EQ(a.GetPrimLoaded(), 0);
    EXPECT_EQ(a.GetPrimMvrLoaded(), 1);
    CPkgInfo b;
    b.SetPrimLoaded();
    EXPECT_EQ(b.GetPrimLoaded(), 1);
    EXPECT_EQ(b.GetPrimMvrLoaded(), 1);
    // The count setters and the sync-mode setter store what they are given.
    b.set_valid_pkgflx_imgs_num(25);
    EXPECT_EQ(b.get_valid_pkgflx_imgs_num(), 25);
    b.SetCargSyncMode(1);
    EXPECT_EQ(b.GetCargSyncMode(), 1);
    EXPECT_EQ(b.GetCargLoaded() + b.GetCargCfgStat(), 0);
}

// prim_load_reset empties every image item, including slots past the valid count, and zeroes the
// counts and load flags. It keeps the tool version, sync mode, config state and extraction record.
// The full reset clears those too and logs one debug line.
TEST(PkgInfo, ImageResetKeepsTheMemberRecordsWhileTheFullResetEmptiesThem) {
    CPkgInfo info;
    const CPkgImageItem* flexSlot = &info.pkgflx_img_list[19];
    FillItem(info.bl_image);
    FillItem(info.pkgflx_img_list[19]); // beyond the count
    FillItem(info.mvrgd_img_list[0]);
    info.set_valid_mvrgd_imgs_num(1);
    info.SetPrimLoaded();
    info.SetPToolVerNumber(112);
    info.SetPToolVerLoaded();
    info.SetCargSyncMode(1);
    info.SetCargCfgStat(1);
    info.extract_sync_rec.pkg_extdir = "/ext";
    info.SetExtSyncRecLoaded();

    info.prim_load_reset();
    ExpectEmpty(info.bl_image);
    ExpectEmpty(info.pkgflx_img_list[19]);
    ExpectEmpty(info.mvrgd_img_list[0]);
    // The items are emptied in place: the list is not rebuilt, so pointers to its slots stay
    // valid.
    EXPECT_EQ(&info.pkgflx_img_list[19], flexSlot);
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 0);
    EXPECT_EQ(info.GetPrimLoaded() + info.GetPrimMvrLoaded(), 0);
    EXPECT_EQ(info.GetPToolVerNumber(), 112);
    EXPECT_EQ(info.GetCargSyncMode(), 1);
    EXPECT_EQ(info.GetCargCfgStat(), 1);
    EXPECT_EQ(info.GetExtSyncRecImgDir(), "/ext");

    TestSupport::LogCapture log;
    info.reset();
    EXPECT_EQ(info.GetPToolVerNumber(), 0);
    EXPECT_EQ(info.GetPToolVerLoaded(), 0);
    EXPECT_EQ(info.GetCargSyncMode(), -1);
    EXPECT_EQ(info.GetCargCfgStat(), 0);
    EXPECT_EQ(info.GetExtSyncRecImgDir(), "");
    EXPECT_EQ(info.GetExtSyncRecLoaded(), 0);
    EXPECT_EQ(info.pkgflx_img_list.size(), 20u);
    EXPECT_EQ(&info.pkgflx_img_list[19], flexSlot);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.At(Level::Debug), std::vector<std::string>{kPre + "pkginfo reset~~~~~~~~~~~"});
}

// Each set or reset of a run flag logs its new value at debug level. LogChkRstSyncBins joins the
// appended pieces into one line, so an empty list gives the prefix alone. LogChkRstTgtBins logs
// each entry on its own line with a trailing space, and nothing at all when empty.
// ResetChkRstSyncBins clears only the sync list.
TEST(ControllerState, RunFlagsAndCheckResultLogs) {
    BundleWarden::CBundleWarden bw;
    EXPECT_EQ(bw.GetExtUpdated() + bw.GetRgMdExtTgtChked() + bw.syncrec_file_start, 0);
    EXPECT_TRUE(bw.pkg_chkresult.chk_sync_bins_str_list.empty());

    TestSupport::LogCapture log;
    bw.SetExtUpdated(1);
    EXPECT_EQ(bw.GetExtUpdated(), 1);
    bw.ResetExtUpdated();
    bw.ResetRgMdExtTgtChked();
    bw.LogChkRstSyncBins(); // empty: one line with the prefix alone
    bw.LogChkRstTgtBins();  // empty: nothing
    bw.AppendChkRstSyncBins("TgtSyn ");
    bw.AppendChkRstSyncBins("[bl]");
    bw.AppendChkRstSyncBins(" done");
    bw.LogChkRstSyncBins();
    bw.AppendChkRstTgtBins("bl ok");
    bw.AppendChkRstTgtBins("sys ok");
    bw.LogChkRstTgtBins();
    EXPECT_EQ(log.At(Level::Debug), (std::vector<std::string>{
                                        kPre + "SetExtUpdated 1",
                                        kPre + "SetExtUpdated 0",
                                        kPre + "SetRgMdExtTgtChked 0",
                                        kPre,
                                        kPre + "TgtSyn [bl] done",
                                        kPre + "LogChkRstTgtBins bl ok ",
                                        kPre + "LogChkRstTgtBins sys ok ",
                                    }));
    bw.ResetChkRstSyncBins();
    EXPECT_TRUE(bw.pkg_chkresult.chk_sync_bins_str_list.empty());
    EXPECT_EQ(bw.pkg_chkresult.chk_loc_target_str_list.size(), 2u);
}

// Exactly 64 hex digits, in either case, become 32 bytes in order: the first digit pair becomes
// the first byte, for example "01…10" gives 0x01 first and 0x10 last.
TEST(ControllerState, HashTextToBytes) {
    BundleWarden::CBundleWarden bw;
    EXPECT_EQ(bw.HashStrToByte(std::string(64, '0')), SharedDefs::Bytes(32, 0));
    std::string mixed;
    for (int i = 0; i < 32; ++i) mixed += (i % 2) ? "aB" : "Ab";
    SharedDefs::Bytes expected;
    for (int i = 0; i < 32; ++i) expected.push_back(0xAB);
    EXPECT_EQ(bw.HashStrToByte(mixed), expected);
    const std::string first = "01" + std::string(60, 'f') + "10";
    EXPECT_EQ(bw.HashStrToByte(first).front(), 0x01);
    EXPECT_EQ(bw.HashStrToByte(first).back(), 0x10);

    // Any length other than 64, including zero, logs an error naming the length and throws
    // invalid_argument whose message is the text followed by a fixed suffix.
    for (std::size_t len : {63u, 65u, 0u}) {
        TestSupport::LogCapture log;
        const std::string text(len, 'a');
        try {
            bw.HashStrToByte(text);
            ADD_FAILURE() << len;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), text + " too tong");
        }
        EXPECT_EQ(log.At(Level::Error),
                  std::vector<std::string>{kPre + "Input hash str len " + std::to_string(len) + " not match 64"});
    }
    // Right length, but not hexadecimal: raises without the length line.
    for (const std::string& bad : {std::string(62, 'a') + "g0", " " + std::string(63, 'a'), "+" + std::string(63, 'a'),
                                   std::string(63, 'a') + "\xc3\xa9"}) {
        // A leading space or sign and a non-ASCII tail are rejected as well, so only hex digits
        // pass.
        TestSupport::LogCapture log;
        EXPECT_THROW(bw.HashStrToByte(bad), std::invalid_argument) << bad;
        EXPECT_TRUE(log.At(Level::Error).empty()) << bad;
    }
}

} // namespace
