/*
 * Tests copying extracted images onto their targets and checking them afterwards. In draw mode the
 * configuration names the targets; in regeneration mode the targets sit in a product folder under
 * the regeneration folder. Each test builds extracted images with SyncFixture's Extracted and
 * Flex, calls a sync method and then the matching check, and reads back file contents, the sync
 * and check text lists and the log. Lower-level tests cover the sync record file, a one-file copy
 * and a one-target check on their own.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SharedDefs/ErrorCodes.h"
#include "SyncTest.h"

using namespace BundleTest;
using namespace SharedDefs;
using BundleWarden::kNoSizeLimit;
namespace fs = std::filesystem;

namespace {

class TargetSync : public SyncFixture {};

// Splits text on CR LF pairs. A trailing piece without CR LF is kept with a "<no CR LF>" marker,
// so a missing line end shows in comparisons; for example "a\r\nb" gives "a" and "b<no CR LF>".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        // Skips both bytes of the pair.
        pos = end + 2;
    }
    return out;
}

// The sync record beside a target is emptied only by a run's first copy, and only when the record
// is at least 8192 bytes. An 8191-byte file keeps its bytes and the new lines follow them; an
// 8192-byte file starts over.
TEST_F(TargetSync, RecordFileEmptiedOnlyByARunsFirstHeaderAtFullSize) {
    const std::string src = dir.Write("pkg_extract_tmp/a.bin", "A");
    for (const std::size_t size : {std::size_t{8191}, std::size_t{8192}}) {
        const std::string rec = "t" + std::to_string(size) + "/.img.sync.tmp";
        dir.Write(rec, std::string(size, 'x'));
        // Resetting makes the next copy the run's first.
        bw.PkgTgtSyncRecFileReset();
        ASSERT_EQ(bw.PkgSyncOneBin(args, src, dir.Path("t" + std::to_string(size) + "/a.bin")), 0);
        ASSERT_EQ(bw.PkgSyncOneBin(args, src, dir.Path("t" + std::to_string(size) + "/b.bin")), 0);
        // At 8191 the old bytes are skipped before splitting; at 8192 the whole file is the new
        // text.
        const auto lines = Lines(dir.Read(rec).substr(size == 8192 ? 0 : size));
        // Ten lines: a five-line block for each copy (first line, image-info path, extract folder,
        // source, target), which puts the second target at index 9.
        ASSERT_EQ(lines.size(), 10u) << size;
        EXPECT_EQ(lines[1], "ImageInfo:" + args.arg_chk_info_path);
        EXPECT_EQ(lines[2], "ExtractDir:" + args.pkg_extract_dir);
        EXPECT_EQ(lines[3], "SYNC SRC: " + src);
        EXPECT_EQ(lines[4], "SYNC TGT: " + dir.Path("t" + std::to_string(size) + "/a.bin"));
        EXPECT_EQ(lines[9], "SYNC TGT: " + dir.Path("t" + std::to_string(size) + "/b.bin"));
        // The file's first byte matches the new first line at 8192 and is still an "x" at 8191.
        EXPECT_EQ(dir.Read(rec).substr(0, 1), size == 8192 ? lines[0].substr(0, 1) : "x");
    }
    // A run's first copy into a small file: a large one written later in the run is kept.
    dir.Write("big/.img.sync.tmp", std::string(9000, 'y'));
    bw.PkgTgtSyncRecFileReset();
    ASSERT_EQ(bw.PkgSyncOneBin(args, src, dir.Path("small/a.bin")), 0);
    ASSERT_EQ(bw.PkgSyncOneBin(args, src, dir.Path("big/a.bin")), 0);
    EXPECT_EQ(Lines(dir.Read("big/.img.sync.tmp").substr(9000)).size(), 5u);
}

// A copy creates missing folders and writes a new file with a current modification time. Each
// refusal leaves the existing target reading "old" and writes no sync record.
TEST_F(TargetSync, CopyReplacesWholeOrKeepsTheOldTarget) {
    TestSupport::LogCapture log;
    const std::string src = dir.Write("pkg_extract_tmp/a.bin", "new content");
    const std::string tgt = dir.Path("deep/er/a.bin");
    EXPECT_EQ(bw.PkgSyncOneBin(args, src, tgt), 0) << "missing folders are made";
    EXPECT_EQ(TestSupport::ReadString(tgt), "new content");
    dir.Write("deep/er/a.bin", "old");
    // The source is dated 1000, so a later target time shows the copy is a fresh file.
    SetMtime(src, 1000);
    EXPECT_EQ(bw.PkgSyncOneBin(args, src, tgt), 0);
    EXPECT_EQ(TestSupport::ReadString(tgt), "new content");
    struct stat st{};
    ::stat(tgt.c_str(), &st);
    EXPECT_GT(st.st_mtime, 1000) << "the copy is a fresh file, not the source's times";

    struct Refusal {
        std::string src, tgt;
        int ret;
        std::string line;
    };
    dir.Write("keep/t.bin", "old");
    dir.Write("keep/folder/x", "");
    // Refusals: a missing source, a target that names the source through "..", a target that is a
    // folder, a source that is a folder, and a relative target with no folder part.
    const Refusal refusals[] = {
        {dir.Path("pkg_extract_tmp/none.bin"), dir.Path("keep/t.bin"), FileNotExistErr, "copy fail"},
        {dir.Path("keep/t.bin"), dir.Path("keep/../keep/t.bin"), FileCheckErr, "is the source itself"},
        {src, dir.Path("keep/folder"), FileCheckErr, "remove"},
        {dir.Path("pkg_extract_tmp"), dir.Path("keep/t.bin"), FileCheckErr, "A exception error occurred"},
        {src, "bare.bin", FileCheckErr, "mkdir  except before sync"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(bw.PkgSyncOneBin(args, r.src, r.tgt), r.ret) << r.tgt;
        EXPECT_TRUE(log.Contains(r.line)) << r.line;
        EXPECT_EQ(dir.Read("keep/t.bin"), "old") << r.tgt;
    }
    // No refusal reaches the sync record, so none is made beside keep/t.bin.
    EXPECT_FALSE(fs::exists(dir.Path("keep/.img.sync.tmp")));
}

// Checks one target against its extracted source. Both must exist, their times may differ by 5
// seconds but not 6 unless the extraction was just updated, the size may not pass filemsize, and
// the digest must match the item's.
TEST_F(TargetSync, OneTargetCheckedByPresenceTimeSizeAndDigest) {
    auto& item = bw.pkginfo.bl_image;
    Extracted(item, "bl.bin", "bootloader");
    const std::string src = dir.Path("pkg_extract_tmp/bl.bin");
    const std::string tgt = dir.Write("cfg/bl.bin", "bootloader");
    struct Case {
        std::string what;
        time_t src_t, tgt_t;
        int64_t updated;
        uint32_t limit;
        std::string content;
        int ret;
    };
    // "bootloader" is 10 bytes, so a limit of 10 passes and 9 fails with ImageSizeErr. One changed
    // letter or an empty file fails the digest.
    const Case cases[] = {
        {"current", 1000, 1000, 0, kNoSizeLimit, "bootloader", 0},
        {"5 s apart", 1000, 1005, 0, kNoSizeLimit, "bootloader", 0},
        {"6 s apart", 1006, 1000, 0, kNoSizeLimit, "bootloader", FileCheckErr},
        {"stale but just extracted", 1000, 9000, 1, kNoSizeLimit, "bootloader", 0},
        {"size at the limit", 1000, 1000, 0, 10, "bootloader", 0},
        {"a byte over the limit", 1000, 1000, 0, 9, "bootloader", ImageSizeErr},
        {"other content", 1000, 1000, 0, kNoSizeLimit, "bootloadeR", InvalidBodyKeyHashError},
        {"empty", 1000, 1000, 0, kNoSizeLimit, "", InvalidBodyKeyHashError},
    };
    for (const Case& c : cases) {
        dir.Write("cfg/bl.bin", c.content);
        SetMtime(src, c.src_t);
        SetMtime(tgt, c.tgt_t);
        // extract_update 1 lifts the time check, as the row 8000 seconds apart shows.
        bw.extract_update = c.updated;
        item.filemsize = c.limit;
        EXPECT_EQ(bw.PkgChkOneTgtBin(args, item, tgt), c.ret) << c.what;
    }
    item.filemsize = kNoSizeLimit;
    // A missing target, and after it a missing source, both give FileCheckErr.
    EXPECT_EQ(bw.PkgChkOneTgtBin(args, item, dir.Path("cfg/none.bin")), FileCheckErr);
    fs::remove(src);
    EXPECT_EQ(bw.PkgChkOneTgtBin(args, item, tgt), FileCheckErr) << "extracted source gone";
}

// Draw mode copies each enabled image to its configured path, skipping cp here, then verifies the
// same targets. Flex entries take part because pkg_drmd_pkgflx_support is set.
TEST_F(TargetSync, DrawModeCopiesThenVerifies) {
    TestSupport::LogCapture log;
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image", 0x800000);
    Extracted(bw.pkginfo.ap_image, "ap.bin", "AP image", 0x810000, "AP");
    args.bl_biname = dir.Path("cfg/bl.bin");
    args.sys_biname = dir.Path("cfg/sys.bin");
    args.cp_sys_biname = dir.Write("cfg/cp.bin", "untouched");
    args.cp_sysskip = 1;
    // Matches the AP item's 0x810000, so the address check passes at first.
    args.sysburnaddr = 0x810000;
    args.pkg_drmd_pkgflx_support = 1;
    Flex(0, "nv.bin", "nv data", dir.Path("cfg/nv_a.bin"));
    // The second flex image sits at offset 0x2000 and targets a .img name; the sync texts list
    // names without their extension.
    Flex(1, "cal.bin", "cal data", dir.Path("cfg/cal.img"), 0x2000);
    ASSERT_EQ(bw.PkgSyncBurnBinsDrMd(args), 0);
    EXPECT_EQ(SyncTexts(), (std::vector<std::string>{"PkgSyncBurnBinsDrMd ", "BL ", "AP ", "PkgFlxs Total[2]-> ",
                                                     "[0]nv_a ", "[1]cal ", "success"}));
    EXPECT_EQ(dir.Read("cfg/sys.bin"), "AP image");
    EXPECT_EQ(dir.Read("cfg/cal.img"), "cal data");
    EXPECT_EQ(dir.Read("cfg/cp.bin"), "untouched");

    EXPECT_EQ(bw.PkgImgTgtDrMdChk(args), 0);
    // Bitmap 0x3 marks both flex targets as checked.
    EXPECT_EQ(TgtTexts(), (std::vector<std::string>{"Check  'BL' 'AP' Success.", "Check  PkgFlxfiles bitmap 0x3 Success."}));
    EXPECT_TRUE(log.Contains("PkgImgTgtDrMdChk finish"));

    // A configured burn address elsewhere fails unless tolerated.
    args.sysburnaddr = 0x820000;
    // 0x820000 differs from the item's 0x810000 and fails the address check until
    // pkg_drmd_burnaddr_nocompare lifts it.
    EXPECT_EQ(bw.PkgChkTgtBinsDrMd(args), ParameterError);
    args.pkg_drmd_burnaddr_nocompare = 1;
    EXPECT_EQ(bw.PkgChkTgtBinsDrMd(args), 0);
    // A flex entry on an external storage computes -1 and says so.
    (*args.pkgflx_list)[1]->opt_storage_type_str = "EF";
    args.pkg_drmd_burnaddr_nocompare = 0;
    EXPECT_EQ(bw.PkgChkTgtPkgFlxsDrMd(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgChkTgtPkgFlxsDrMd pkgflx1 calculated address 0x-1 not match lna"));
    EXPECT_TRUE(log.Contains("PkgChkTgtPkgFlxsDrMd passed  1 in total 2"));
}

// Two refusals, neither of which overwrites a target: a configured flex entry whose bind type
// differs from the image's, and a valid second bootloader in draw mode.
TEST_F(TargetSync, DrawModeRefusals) {
    TestSupport::LogCapture log;
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image");
    args.bl_biname = dir.Write("cfg/bl.bin", "old bl");
    args.pkg_drmd_pkgflx_support = 1;
    Flex(0, "nv.bin", "nv data", dir.Write("cfg/nv.bin", "old nv"));
    (*args.pkgflx_list)[0]->bindtype = "PKGFLXEF";
    EXPECT_EQ(bw.PkgSyncBurnBinsDrMd(args), FileCheckErr) << "an entry of another bind type is not overwritten";
    EXPECT_EQ(dir.Read("cfg/nv.bin"), "old nv");

    // The second bootloader is refused before any copy, so only the opening sync text is listed.
    Extracted(bw.pkginfo.bl2_image, "bl2.bin", "BL2");
    dir.Write("cfg/bl.bin", "old bl");
    EXPECT_EQ(bw.PkgSyncBurnBinsDrMd(args), ParameterError);
    EXPECT_EQ(dir.Read("cfg/bl.bin"), "old bl");
    EXPECT_EQ(SyncTexts(), std::vector<std::string>{"PkgSyncBurnBinsDrMd "});
}

TEST_F(TargetSync, DrawModeCoherenceChecksRefuseASecondBootloader) {
    // The three named checks: the copy's own check does not warn about an
    // image list that is not loaded, the other two do.
    const struct {
        const char* op;
        std::function<int()> check;
        bool warns;
    } checks[] = {
        {"PkgSyncBinsDrMdCoherentChk", [&] { return bw.PkgSyncBinsDrMdCoherentChk(args); }, false},
        {"PkgChkOnlyDrMdCoherentChk", [&] { return bw.PkgChkOnlyDrMdCoherentChk(args); }, true},
        {"PkgPreExtDrMdCoherentChk", [&] { return bw.PkgPreExtDrMdCoherentChk(); }, true},
    };
    // Each check runs twice. With bl2_image invalid it succeeds; with it valid it returns
    // ParameterError and logs one error line made of kPre and the check's name.
    for (const auto& c : checks) {
        const std::string op = c.op;
        // Cleared at the top of each pass because the previous pass left it valid.
        bw.pkginfo.bl2_image.valid = 0;
        {
            TestSupport::LogCapture log;
            EXPECT_EQ(c.check(), 0) << op;
            EXPECT_EQ(log.At(Journal::Level::Warning),
                      c.warns ? std::vector<std::string>{kPre + op + " GetPrimLoaded 0, err"} : std::vector<std::string>{})
                << op;
            EXPECT_TRUE(log.At(Journal::Level::Error).empty()) << op;
        }
        Extracted(bw.pkginfo.bl2_image, "bl2.bin", "BL2");
        TestSupport::LogCapture log;
        EXPECT_EQ(c.check(), ParameterError) << op;
        EXPECT_EQ(log.At(Journal::Level::Error), std::vector<std::string>{kPre + op + " bl2_image valid, err"}) << op;
    }
}

// pkg_drmd_burnsize_nocheck lifts the bootloader's 4-byte limit for both sync and check. filemsize
// reads 4 again after every call, including one that throws.
TEST_F(TargetSync, BootloaderSizeLiftIsUndoneOnEveryExit) {
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image");
    // "BL image" is 8 bytes, over the limit of 4.
    bw.pkginfo.bl_image.filemsize = 4;
    args.bl_biname = dir.Write("cfg/bl.bin", "old");
    args.sysskip = args.cp_sysskip = 1;
    // Too large for its limit: not copied, and a target of that size fails.
    EXPECT_EQ(bw.PkgSyncBurnBinsDrMd(args), ImageSizeErr);
    EXPECT_EQ(dir.Read("cfg/bl.bin"), "old");
    dir.Write("cfg/bl.bin", "BL image");
    EXPECT_EQ(bw.PkgChkTgtBinsDrMd(args), ImageSizeErr);
    // Both follow the lift.
    args.pkg_drmd_burnsize_nocheck = 1;
    ASSERT_EQ(bw.PkgSyncBurnBinsDrMd(args), 0);
    EXPECT_EQ(bw.PkgChkTgtBinsDrMd(args), 0);
    EXPECT_EQ(bw.pkginfo.bl_image.filemsize, 4u);
    // An item without an address throws inside the check: the limit is back all the same.
    bw.pkginfo.ap_image.valid = 1;
    args.sysskip = 0;
    EXPECT_EQ(bw.PkgImgTgtDrMdChk(args), FileCheckErr);
    EXPECT_EQ(bw.pkginfo.bl_image.filemsize, 4u);
}

// Regeneration fixture: an external storage "EF" at 0x20000000, a regeneration folder with suffix
// "_images", and product "Board_X".
class RegenSync : public SyncFixture {
protected:
    RegenSync() {
        AddExtStor(args, "EF", 0x20000000, 0x100000);
        auto& asso = args.tTransPara->GetAssoPara();
        asso.select_product_support = 1;
        asso.pkg_bins_regen_targetdir = dir.Path("regen");
        asso.selected_regen_subdir_postfix = "_images";
        bw.pkginfo.pkgcarg.product_name = "Board_X";
        // The product folder name is lowercased and suffixed: Board_X gives board_x_images.
        folder = dir.Path("regen/board_x_images");
    }
    std::string folder;
};

// Copies into the product folder, creating it, and verifies there. The external flex entry uses a
// storage-relative burn address of 0x4000, with its item at 0x20000000 + 0x4000.
TEST_F(RegenSync, CopiesIntoTheProductFolderAndVerifiesThere) {
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.PkgGetSelRgFullTgtDir(args, "Board_X"), folder);
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image");
    Extracted(bw.pkginfo.ap_image, "sub/ap.bin", "AP image", 0x810000, "AP");
    args.cp_sysskip = 1;
    args.bl_biname = folder + "/bl.bin";
    // For main images, a ".." that resolves back into the target folder is accepted.
    args.sys_biname = folder + "/sub/../sub/ap.bin";
    Flex(0, "nv.bin", "nv", folder + "/nv.bin");
    Flex(1, "ef.bin", "ext", folder + "/ef.bin");
    auto& ext = bw.pkginfo.pkgflx_img_list[1];
    ext.bindtype = "PKGFLXEF";
    ext.ext_img_flag = 1;
    ext.addr = 0x20000000 + 0x4000;
    (*args.pkgflx_list)[1]->bindtype = "PKGFLXEF";
    (*args.pkgflx_list)[1]->opt_storage_type_str = "EF";
    (*args.pkgflx_list)[1]->burnaddr = 0x4000;

    ASSERT_EQ(bw.PkgSyncBurnBinsRgMd(args), 0);
    EXPECT_TRUE(log.Contains("PkgSyncBurnBinsRgMd mkdir " + folder + " suc"));
    EXPECT_EQ(SyncTexts(), (std::vector<std::string>{"PkgSyncBurnBinsRgMd ", "BL ", "AP ", "PkgFlxs Total[2]-> ",
                                                     "[0]nv ", "[1]ef ", "success"}));
    EXPECT_EQ(bw.PkgImgTgtRgMdChk(args), 0);
    EXPECT_EQ(TgtTexts(), (std::vector<std::string>{"Check  'BL' 'AP' Success.", "Check  PkgFlxfiles bitmap 0x3 Success."}));

    // The file is right, but the configuration names it in another spelling.
    (*args.pkgflx_list)[0]->filepath = folder + "/./nv.bin";
    // For flex entries the configured path must match in spelling, so "./" fails even though it
    // names the same file.
    EXPECT_EQ(bw.PkgChkTgtPkgFlxsRgMd(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgChkTgtPkgFlxsRgMd pkgflx filename not match"));
    (*args.pkgflx_list)[0]->filepath = folder + "/nv.bin";
    // A storage that the bind type does not designate.
    (*args.pkgflx_list)[1]->opt_storage_type_str = "EFID01";
    // EFID01 is a known storage, but the bind type PKGFLXEF designates EF, so the storage check
    // fails.
    AddExtStor(args, "EFID01", 0x30000000, 0x100000);
    EXPECT_EQ(bw.PkgChkTgtPkgFlxsRgMd(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("stor_type_str_fr_prim_btEF, storage_type EFID01 not match"));
}

// Main image targets must lie in the product folder: a path elsewhere is refused before any write
// and fails the check too. Product names with separators or ".." make the folder lookup throw
// invalid_argument.
TEST_F(RegenSync, ConfiguredFileElsewhereOrAnUnsafeProductName) {
    TestSupport::LogCapture log;
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image");
    args.sysskip = args.cp_sysskip = 1;
    dir.Write("regen/board_x_images/bl.bin", "BL image");
    args.bl_biname = dir.Path("elsewhere/bl.bin");
    EXPECT_EQ(bw.PkgSyncBurnBinsRgMd(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgSyncBurnBinsRgMd path not equal"));
    EXPECT_FALSE(fs::exists(dir.Path("elsewhere/bl.bin"))) << "refused before anything is written";
    // A right copy in the wrong place fails the check as well.
    dir.Write("elsewhere/bl.bin", "BL image");
    EXPECT_EQ(bw.PkgImgTgtRgMdChk(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgChkTgtBinsRgMd path not equal"));

    for (const std::string name : {"../../etc", "a/b", ".."}) {
        bw.pkginfo.pkgcarg.product_name = name;
        args.tTransPara->GetAssoPara().selected_regen_subdir_postfix = "";
        EXPECT_THROW(bw.PkgGetSelRgFullTgtDir(args, name), std::invalid_argument) << name;
        EXPECT_EQ(bw.PkgImgTgtRgMdChk(args), FileCheckErr) << name;
    }
    // No lookup created a folder outside the test directory.
    EXPECT_FALSE(fs::exists(dir.Path("etc")));
}

// One wrong flex digest stops the whole sync. The bootloader keeps its old bytes and no other
// target appears.
TEST_F(RegenSync, NothingIsWrittenUnlessEveryImageIsRight) {
    TestSupport::LogCapture log;
    Extracted(bw.pkginfo.bl_image, "bl.bin", "BL image");
    Extracted(bw.pkginfo.bl2_image, "bl2.bin", "BL2 image", 0x820000, "BL2");
    args.sysskip = args.cp_sysskip = 1;
    args.bl_biname = dir.Write("regen/board_x_images/bl.bin", "old bl");
    args.bl2_biname = folder + "/bl2.bin";
    Flex(0, "nv.bin", "nv", folder + "/nv.bin");
    auto& flex = bw.pkginfo.pkgflx_img_list[0];
    // Corrupts one digest byte; the same XOR below restores it.
    flex.hashv->at(0) ^= 0xFF;
    EXPECT_EQ(bw.PkgSyncBurnBinsRgMd(args), InvalidBodyKeyHashError);
    EXPECT_EQ(dir.Read("regen/board_x_images/bl.bin"), "old bl");
    EXPECT_FALSE(fs::exists(folder + "/bl2.bin"));
    EXPECT_FALSE(fs::exists(folder + "/nv.bin"));
    // The only entry is the pre-existing bl.bin, so staged copies are removed on failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no staged file left";

    flex.hashv->at(0) ^= 0xFF;
    ASSERT_EQ(bw.PkgSyncBurnBinsRgMd(args), 0);
    EXPECT_EQ(dir.Read("regen/board_x_images/bl.bin"), "BL image");
    EXPECT_EQ(bw.PkgImgTgtRgMdChk(args), 0);
    EXPECT_EQ(TgtTexts().front(), "Check  'BL' 'BL2' Success.");
    // The second bootloader's target is checked like the others.
    dir.Write("regen/board_x_images/bl2.bin", "tampered");
    EXPECT_EQ(bw.PkgChkTgtBinsRgMd(args), InvalidBodyKeyHashError);
    EXPECT_EQ(TgtTexts().back(), "Check BL2 fail");

    // No regeneration folder configured: refused, nothing lands in the
    // working folder.
    args.tTransPara->GetAssoPara().pkg_bins_regen_targetdir = "";
    EXPECT_EQ(bw.PkgSyncBurnBinsRgMd(args), PkgRegenPathNotCfgErr);
    EXPECT_EQ(bw.PkgSyncMVGDCmnMd(args), PkgRegenPathNotCfgErr);
    EXPECT_TRUE(log.Contains("PkgSyncBurnBinsRgMd regen_full_tgtdir empty illegal"));
    EXPECT_FALSE(fs::exists("board_x_images"));
}

// Data images are refused until the primary list is marked loaded, then copied into the product
// folder and checked. Three valid slots give bitmap 0x7.
TEST_F(RegenSync, DataImagesCopiedAndCheckedByBitmap) {
    TestSupport::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Extracted(bw.pkginfo.mvrgd_img_list[static_cast<std::size_t>(i)], "d" + std::to_string(i) + ".cfg",
                  "data" + std::to_string(i), 0, "MVRGD");
    }
    bw.pkginfo.set_valid_mvrgd_imgs_num(3);
    EXPECT_EQ(bw.PkgChkTgtBinsMVR(args), FileCheckErr) << "not loaded";
    EXPECT_TRUE(log.Contains("PkgChkTgtBinsMVR GetPrimMvrLoaded not loaded, ret=0x1001"));
    bw.pkginfo.SetPrimMvrLoaded();
    ASSERT_EQ(bw.PkgSyncMVGDCmnMd(args), 0);
    EXPECT_EQ(SyncTexts(), (std::vector<std::string>{"PkgSyncMVGDCmnMd", "MVRGD Total[3]-> ", "[0]d0 ", "[1]d1 ",
                                                     "[2]d2 ", "success"}));
    EXPECT_EQ(bw.PkgMVRTgtCmnMdChk(args), 0);
    EXPECT_EQ(TgtTexts().back(), "Check  MVRGD file bitmap 0x7 Success.");
    // A tampered second file puts index 1 and its path in the failure text.
    dir.Write("regen/board_x_images/d1.cfg", "tampered");
    EXPECT_EQ(bw.PkgChkTgtBinsMVR(args), FileCheckErr);
    EXPECT_EQ(TgtTexts().back(), "Check MVRGD fail, 1, " + folder + "/d1.cfg");
}

} // namespace
