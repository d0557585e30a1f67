// Regeneration mode and draw roll back, one sub-step per package command,
// with the stand-in extractor. Configuration regeneration is the host's part
// between the regeneration and reload steps; here the host only reloads what
// the items name.
#include <filesystem>

#include "PackageRun.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

using namespace BundleTest;
using namespace SharedDefs;
namespace fs = std::filesystem;

namespace {

// Fixture for regeneration-mode runs. The constructor selects a product, turns the package into a
// regeneration package with a flat system image name and one extra flex image, and writes it. Walk
// then drives every step in order.
class RegenRun : public PackageFlow {
protected:
    RegenRun() {
        SelectProduct();
        RegenPackage();
        manifest["images"][1]["file"] = "sys.bin"; // copies into the folder make no subfolders
        // Adds one flex image of bind type PKGFLXNV at 0x900000. The first test expects it as
        // pkgflx0 with burnaddr 0x100000 on ap_flash, that is 0x900000 minus 0x800000.
        manifest["images"].push_back(Image("PKGFLXNV", "nv.bin", 0x900000, "nv bytes"));
        // The manifest edits above reach the package file only when it is written here, so this
        // call comes last.
        WritePackage();
    }
    // What reloading the regenerated configuration leaves on the record.
    void HostReload(int64_t state) {
        // The state is set first and on every call, so a roll back run still records its state
        // even though the return below skips the file items.
        args.pkg_inicfg_regened_intv = state;
        if (Item("bootloader", "blpath").empty()) return; // a roll back names no files
        args.bl_biname = Item("bootloader", "blpath");
        args.sys_biname = Item("system", "syspath");
        args.cp_sys_biname = Item("cp_system", "cp_syspath");
        args.pkgflx_list = std::make_shared<PkgFlxList>();
        // Flex slots are read in order pkgflx0, pkgflx1 and so on. The loop stops at the first
        // slot with no filepath, so a gap ends the list.
        for (int i = 0; !Item("pkgflx" + std::to_string(i), "filepath").empty(); ++i) {
            const std::string s = "pkgflx" + std::to_string(i);
            // Each entry pairs the record's path, burn address, storage type and bind type, as a
            // host reload of the regenerated configuration would give them.
            args.pkgflx_list->push_back(TestSupport::PkgFlxEntry(Item(s, "filepath"), Item(s, "burnaddr"),
                                                                 Item(s, "storage_type"), Item(s, "bindtype")));
        }
    }
    // A whole run: each step's package command, the host's marks between.
    int Walk(int64_t state_after_regen) {
        // The first Pkg2Img call is the product-selection step. The host's marks after it close
        // that generation phase, move to the load step and mark the load done.
        NewSelRun();
        // Any nonzero return stops the walk and is handed back, so a failing step leaves the later
        // steps unrun.
        if (const int ret = bw.Pkg2Img(args)) return ret;
        ctl->SetPrSelGenSuc();
        ctl->FinPrSelGenCfgPhase();
        ctl->SetCurStepVal(ctl->step_product_sel_load);
        ctl->SetPrSelLoadSuc();
        // The remaining steps are set by number, with one Pkg2Img call each except step 6.
        for (int64_t step : {3, 4, 5, 6, 7, 8}) {
            ctl->SetCurStepVal(step);
            // Step 6 is the host's reload. No package command runs, only its success mark;
            // RefusalsMarkNothing shows that PkgPostExtRegenMode refuses this step as not
            // callable.
            if (step == 6) {
                ctl->SetReloadSuc();
                continue;
            }
            if (const int ret = bw.Pkg2Img(args)) return ret;
            // After step 5's package command the host closes the post-generation phase, marks
            // regeneration done and reloads, so steps 7 and 8 see the items the record names.
            if (step == 5) {
                ctl->FinPostGenCfgPhase();
                ctl->SetRegenSuc();
                HostReload(state_after_regen);
            }
        }
        return 0;
    }
};

// A full walk followed by a second walk of the same package. The first walk extracts three times
// and fills the record; the second finds the targets verified and extracts, copies and writes the
// record not at all.
TEST_F(RegenRun, EveryStepOnceThenNothingToDo) {
    TestSupport::LogCapture log;
    ASSERT_EQ(Walk(PkgFwdRegenedStateIntV), 0);
    // Nothing recorded yet: product selection, pre- and post-extract extract.
    EXPECT_EQ(ExtractorCalls(), 3);
    // Eight success bits, one for each step the walk passed.
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    const std::string r = RegenDir();
    // Files land flat in RegenDir. burnaddr is relative to the image's window: nv at 0x900000
    // gives 0x100000 from 0x800000, while cp counts from its own window and so reads 0x0.
    const std::pair<const char*, const char*> keys[] = {
        {"bootloader", "blpath"}, {"system", "syspath"}, {"cp_system", "cp_syspath"}, {"pkgflx0", "filepath"}};
    const char* files[] = {"bl.bin", "sys.bin", "cp.bin", "nv.bin"};
    const char* offsets[] = {"0x0", "0x10000", "0x0", "0x100000"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Item(keys[i].first, keys[i].second), r + "/" + files[i]) << keys[i].first;
        EXPECT_EQ(Item(keys[i].first, "burnaddr"), offsets[i]) << keys[i].first;
    }
    EXPECT_EQ(Item("pkgflx0", "storage_type"), "ap_flash");
    EXPECT_EQ(Item("pkgflx0", "bindtype"), "PKGFLXNV");
    EXPECT_EQ(Item("package_info", "pkg_inicfg_regened_state"), "forward_regened");
    EXPECT_EQ(Item("package_info", "selected_product"), "prod_a");
    EXPECT_FALSE(ctl->pkg_rgcfginfo.GetSectionItems("bootld2"));
    EXPECT_EQ(dir.Read("regen/prod_a_images/sys.bin"), "system bytes");
    EXPECT_EQ(dir.Read("regen/prod_a_images/nv.bin"), "nv bytes");
    // The first target sync copies because the extraction was just refreshed and the targets were
    // not yet verified. After it, GetRgMdExtTgtChked reads 1.
    EXPECT_TRUE(log.Contains("PkgExtRgMdSync->GetExtUpdated True, GetRgMdExtTgtChked False, need to sync"));
    EXPECT_TRUE(ReadJsonInfo().contains("ExtractSyncRec"));
    EXPECT_EQ(bw.GetRgMdExtTgtChked(), 1);

    // The same package again: no step extracts, copies or writes the record.
    const std::string info = dir.Read("imagedata.json");
    DateExtractionAndCopiesNow();
    ASSERT_EQ(Walk(PkgFwdRegenedStateIntV), 0);
    // Still 3: the second walk adds no extraction.
    EXPECT_EQ(ExtractorCalls(), 3);
    EXPECT_TRUE(log.Contains("PkgExtRgMdSync->GetRgMdExtTgtChked True, no need to sync"));
    EXPECT_TRUE(log.Contains("PkgPostExtRegenMode, DumpRec skip"));
    // "tgt copy 0" shows the system target was found right and was not copied again.
    EXPECT_TRUE(log.Contains("PkgRgRESBinAndCfg system suc, tgt copy 0"));
    EXPECT_EQ(dir.Read("imagedata.json"), info);
    EXPECT_EQ(ctl->GetDumpNeedStepsCnt(), 0);
}

// Runs target sync on its own after one full walk, over all four combinations of the
// extraction-updated and targets-checked flags. Only updated 0 with checked 1 skips the copy.
TEST_F(RegenRun, TargetSyncCopiesUnlessTheTargetsAreVerifiedForThisExtraction) {
    ASSERT_EQ(Walk(PkgFwdRegenedStateIntV), 0);
    struct Case {
        int64_t updated, chked;
        const char* line;
        bool copies;
    };
    // Each row gives the flags in, the expected log line (null when none is asserted) and whether
    // cp.bin is overwritten.
    const Case cases[] = {
        {0, 1, "PkgExtRgMdSync->GetRgMdExtTgtChked True, no need to sync", false},
        {0, 0, nullptr, true},
        {1, 0, "PkgExtRgMdSync->GetExtUpdated True, GetRgMdExtTgtChked False, need to sync", true},
        {1, 1, "PkgExtRgMdSync->GetRgMdExtTgtChked True,  sync anyway", true},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        // A stale cp.bin before each row makes a copy visible: the file becomes "cp bytes" only
        // when the step copies.
        dir.Write("regen/prod_a_images/cp.bin", "stale");
        DateExtractionAndCopiesNow();
        // With the dump count reset, one copy adds exactly one step needing a record dump and a
        // skipped copy adds none.
        StandAt(ctl->step_tgtsyn);
        ctl->ResetDumpNeedStepsCnt();
        bw.extract_update = c.updated;
        bw.ext_tgt_chked = c.chked;
        EXPECT_EQ(bw.Pkg2Img(args), 0) << c.updated << c.chked;
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.line;
        }
        EXPECT_EQ(dir.Read("regen/prod_a_images/cp.bin"), c.copies ? "cp bytes" : "stale");
        EXPECT_EQ(ctl->GetDumpNeedStepsCnt(), c.copies ? 1 : 0);
        // Bits 0 to 6 are set: every earlier step plus target sync itself, but not the last step,
        // which is not rerun here.
        EXPECT_EQ(ctl->GetSucBitMap(), 0x7F);
    }
    // A copy that does not verify leaves the targets unverified, so the next
    // call copies again.
    TestSupport::LogCapture log;
    StandAt(ctl->step_tgtsyn);
    // Flipping one bit of the cp image's stored digest makes the fresh copy fail verification.
    bw.pkginfo.cp_image.hashv->at(0) ^= 1;
    EXPECT_EQ(bw.Pkg2Img(args), InvalidBodyKeyHashError);
    // The failure clears the checked flag and sets only failure bit 0x40, so the next call copies
    // again.
    EXPECT_EQ(bw.GetRgMdExtTgtChked(), 0);
    EXPECT_EQ(ctl->GetFailBitMap(), 0x40);
}

// Each refusal returns its error and logs a reason but leaves both the success and failure bitmaps
// as they were.
TEST_F(RegenRun, RefusalsMarkNothing) {
    ASSERT_EQ(Walk(PkgFwdRegenedStateIntV), 0);
    // The selected product and the found flag are changed through this reference and put back
    // after each row.
    auto& asso = args.tTransPara->GetAssoPara();
    struct Case {
        const char* what;
        int64_t step;
        std::function<void()> change;
        int ret;
        const char* line;
    };
    const Case cases[] = {
        {"reload step", 6, [] {}, FileCheckErr, "PkgPostExtRegenMode failed, step not callable"},
        {"step done already", 7, [&] { ctl->SetTgtSynSuc(); }, FileCheckErr,
         "PkgPostExtRegenMode failed, TgtSyn not available"},
        {"another product selected", 7, [&] { asso.selected_product = "prod_b"; }, ParameterError,
         "PkgExtRgMdSync failed, PkgChkRgMdSelProdChged"},
        {"product not found", 7, [&] { asso.select_product_finded = 0; }, PkgProdSelectNotFindError,
         "PkgExtRgMdSync failed, PkgChkSelProdNotFinded 1"},
        {"not ready for the post-extract phase", 5, [&] { ctl->cur_gen_cfg_phase = 0; }, ParameterError,
         "PkgRgMdRegenData PkgChkRdyForPostGen 0"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        StandAt(c.step);
        // Failure bits are cleared first, so any bit the refusal set would show.
        ctl->step_fail_bitmap = 0;
        c.change();
        // Success bits are captured after the row's change, so only the call itself is measured.
        const int64_t suc = ctl->GetSucBitMap();
        EXPECT_EQ(bw.PkgPostExtRegenMode(args), c.ret) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
        EXPECT_EQ(ctl->GetFailBitMap(), 0) << c.what;
        EXPECT_EQ(ctl->GetSucBitMap(), suc) << c.what;
        asso.selected_product = "prod_a";
        asso.select_product_finded = 1;
    }
    EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty()) << "the data pass starts from an empty record";
    // With pkgflag 2 and no controller, both post-extract entry points refuse with ParameterError.
    args.pkgflag = 2;
    args.tRgMdSynCtl.reset();
    EXPECT_EQ(bw.PkgPostExtRegenMode(args), ParameterError);
    EXPECT_EQ(bw.PkgPostExtDrawRollMd(args), ParameterError);
}

// Main image items over hand-made package records: the section names, the
// flash windows' edges and a missing extracted file.
TEST_F(RegenRun, MainImageItems) {
    // Starts from a reset package and a fresh controller, so only items written by
    // PkgRgRESBinAndCfg appear in the record.
    bw.PkgInfoReset();
    ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
    args.tRgMdSynCtl = ctl;
    bw.pkginfo.pkgcarg.product_name = "prod_a";
    // Each image is 0x100 bytes, which sets the window edges tested below.
    const std::string data(0x100, 'x');
    struct Case {
        const char* section;
        int64_t addr;
        int ret;
        const char* burnaddr; // null: no "burnaddr" item
    };
    // "Bootloader" is refused before any item is written. A system image ending exactly at
    // 0xC00000 passes and one ending a byte later fails. Burn addresses count from the window
    // start: 0xC00000-0x100 gives 0x3fff00 and 0x8800000+0x20000 gives 0x20000.
    const Case cases[] = {
        {"Bootloader", 0x800000, ParameterError, nullptr},
        {"bootld2", 0x800000, 0, "0x0"},
        {"system", 0xC00000 - 0x100, 0, "0x3fff00"},            // ends at the AP window's end
        {"system", 0xC00000 - 0xFF, ParameterError, nullptr},   // one byte past it
        {"cp_system", 0x8800000 + 0x20000, 0, "0x20000"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        // The record is cleared per row, so each row's items come from that call alone.
        ctl->pkg_rgcfginfo.reset();
        const std::string s = c.section;
        // Picks the image slot by section; any name other than bootld2 or system, "Bootloader"
        // included, uses the cp slot.
        auto& img = s == "bootld2" ? bw.pkginfo.bl2_image : s == "system" ? bw.pkginfo.ap_image : bw.pkginfo.cp_image;
        Extracted(img, s + ".bin", data, c.addr);
        EXPECT_EQ(bw.PkgRgRESBinAndCfg(args, s), c.ret) << s;
        EXPECT_EQ(Item(s, "burnaddr"), c.burnaddr ? c.burnaddr : "") << s;
        if (c.ret == 0) {
            EXPECT_EQ(dir.Read("regen/prod_a_images/" + s + ".bin"), data);
        }
        if (s == "Bootloader") {
            EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty());
        }
        if (s == "bootld2") {
            EXPECT_EQ(Item("bootld2", "blpath"), RegenDir() + "/bootld2.bin");
        }
    }

    // A missing extracted file fails after its path item went in.
    fs::remove(dir.Path("pkg_extract_tmp/cp_system.bin"));
    // The path item is written before the copy, so it survives the failure, while burnaddr,
    // written after, is absent.
    ctl->pkg_rgcfginfo.reset();
    EXPECT_EQ(bw.PkgRgRESBinAndCfg(args, "cp_system"), FileCheckErr);
    EXPECT_EQ(Item("cp_system", "cp_syspath"), RegenDir() + "/cp_system.bin");
    EXPECT_EQ(Item("cp_system", "burnaddr"), "");
    // The regeneration folder is the extraction folder: the copy would be
    // the source onto itself, and is refused with the source intact.
    auto& asso = args.tTransPara->GetAssoPara();
    // With the sub-folder turned off, the target folder is pkg_extract_tmp itself.
    asso.selected_regen_sub_targedir = 0;
    asso.pkg_bins_regen_targetdir = dir.Path("pkg_extract_tmp");
    Extracted(bw.pkginfo.ap_image, "sys.bin", data, 0x800000);
    TestSupport::LogCapture log;
    // The self-copy ends as a caught exception and FileCheckErr, and the extracted file keeps its
    // bytes.
    EXPECT_EQ(bw.PkgRgRESBinAndCfg(args, "system"), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgRgRESBinAndCfg:[A exception error occurred]"));
    EXPECT_EQ(dir.Read("pkg_extract_tmp/sys.bin"), data);
    // No folder configured at all.
    asso.pkg_bins_regen_targetdir = "";
    // An empty folder setting gets its own error.
    EXPECT_EQ(bw.PkgRgRESBinAndCfg(args, "cp_system"), PkgRegenPathNotCfgErr);
}

// Roll back fixture: a package without the pkgarg block, version 110, three images with the system
// image under a subfolder, and backward restore enabled.
class RollBackRun : public RegenRun {
protected:
    RollBackRun() {
        manifest.erase("pkgarg");
        manifest["version"] = "110";
        manifest["images"] = Json::array({Image("BL", "bl.bin", 0x800000, "bootloader bytes"),
                                          Image("AP", "ap/sys.bin", 0x810000, "system bytes"),
                                          Image("CP", "cp.bin", 0x8800000, "cp bytes")});
        WritePackage();
        // Runs start from the forward-regenerated state; the walk then moves it to backward.
        args.pkg_inicfg_regened_intv = PkgFwdRegenedStateIntV;
        args.backward_cfg_restore_en = 1;
    }
};

// Draw roll back always extracts, copies to the configured targets and writes the sync record.
// Afterwards the record holds only package_info's regeneration state, and the system image lands
// at cfg/sys.bin.
TEST_F(RollBackRun, ExtractsDrawsAndRecordsAlways) {
    ASSERT_EQ(Walk(PkgBwdRegenedStateIntV), 0);
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    EXPECT_EQ(ctl->GetDrMdRollCondHit(), 1);
    EXPECT_EQ(ExtractorCalls(), 3);
    EXPECT_EQ(Item("package_info", "pkg_inicfg_regened_state"), "backward_restored");
    EXPECT_EQ(ctl->pkg_rgcfginfo.GetCfgKeys().size(), 1u);
    EXPECT_EQ(ctl->pkg_rgcfginfo.GetSectionItems("package_info")->size(), 1u);
    EXPECT_EQ(dir.Read("cfg/sys.bin"), "system bytes");
    EXPECT_TRUE(ReadJsonInfo().contains("ExtractSyncRec"));
}

// Refusals checked here: restore disabled, target sync with no fresh extraction, the reload step,
// and a post-extract step with nothing loaded.
TEST_F(RollBackRun, Refusals) {
    TestSupport::LogCapture log;
    NewSelRun();
    // A restore flag of 0 is refused before any step check. The later value 5, being nonzero,
    // passes that check.
    args.backward_cfg_restore_en = 0;
    EXPECT_EQ(bw.PkgPostExtDrawRollMd(args), PkgBwdCfgRestoreDisabledErr);
    args.backward_cfg_restore_en = 5;
    StandAt(ctl->step_tgtsyn);
    // Target sync without a fresh extraction is refused and marks no failure.
    EXPECT_EQ(bw.PkgPostExtDrawRollMd(args), ParameterError);
    EXPECT_TRUE(log.Contains("PkgPostExtDrawRollMd->GetExtUpdated False"));
    EXPECT_EQ(ctl->GetFailBitMap(), 0);
    StandAt(ctl->step_reload);
    EXPECT_EQ(bw.PkgPostExtDrawRollMd(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgPostExtDrawRollMd failed, step not callable"));
    // Nothing loaded: the post-extract sub-step does not start the extractor.
    StandAt(ctl->step_postextract);
    // Unlike the refusals before it, this one sets failure bit 0x08, and the extractor is never
    // started.
    EXPECT_EQ(bw.PkgPostExtDrawRollMd(args), ParameterError);
    EXPECT_EQ(ctl->GetFailBitMap(), 0x08);
    EXPECT_EQ(ExtractorCalls(), 0);
}

} // namespace
