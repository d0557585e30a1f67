// The module-level regeneration operations that no generator calls: the
// storage layout transfer, forward backups and their restore, and the
// demonstration rewrite.
#include "RegenTestSupport.h"
#include "SetupArgs/RegenCfg.h"
#include "SharedDefs/ErrorCodes.h"
#include "regen/Regen.h"

namespace {

using namespace regen_test;
using Journal::Level;
using SetupArgs::IniFile;
using SharedDefs::ParameterError;

// Adds nothing to GenTest. The tests use its arguments a and args, the fake control ctl and the
// captured log lines.
class RegenExtras : public GenTest {};

// RegenStorageCfg copies the storage_cfg items that the control supplies into the document. With
// no such section in the control, it fails at once with ParameterError.
TEST_F(RegenExtras, StorageLayout) {
    IniFile cf = Conf("[storage_cfg]\nopt_storage_list = EF00\ncp_flash_size = 0x100000\nother = 1\n");
    EXPECT_EQ(SetupArgs::RegenStorageCfg(a, cf), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "RegenStorageCfg section storage_cfg not exist"));

    ctl.Item("storage_cfg", "opt_storage_list", "EF00");
    ctl.Item("storage_cfg", "ap_flash_spec_images", "system");
    // Keys are handled one at a time and the pass stops at the first one missing from the control.
    // ap_flash_spec_images is already written by then and stays written.
    EXPECT_EQ(SetupArgs::RegenStorageCfg(a, cf), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "RegenStorageCfg key ap_flash_size  not exist"));
    EXPECT_EQ(cf.Get("storage_cfg", "ap_flash_spec_images"), "system") << "written before the failure";

    // With all three items supplied, the supplied keys are written and cp_flash_size, which the
    // control lacks, is removed and logged. The unrelated key "other" stays, and the change mark
    // is set.
    ctl.Item("storage_cfg", "ap_flash_size", "0x400000");
    ctl.changed = 0;
    EXPECT_EQ(SetupArgs::RegenStorageCfg(a, cf), 0);
    EXPECT_EQ(cf.WriteString(), "[storage_cfg]\nopt_storage_list = EF00\nother = 1\nap_flash_spec_images = system\n"
                                "ap_flash_size = 0x400000\n");
    EXPECT_TRUE(lines.Has(Level::Info, "RegenStorageCfg key cp_flash_size removed"));
    EXPECT_EQ(ctl.changed, 1);
    // Running again with the same items changes nothing, so the change mark stays 0.
    ctl.changed = 0;
    EXPECT_EQ(SetupArgs::RegenStorageCfg(a, cf), 0);
    EXPECT_EQ(ctl.changed, 0);

    // The product supplies the layout: nothing is asked, nothing changes.
    Asso().select_product_support = 1;
    Asso().select_ovwr_storcfg = 1;
    // With product support and storage overwrite both selected, the call returns 0 even with a
    // null control.
    SetupArgs::RegenArgs none{args, nullptr};
    EXPECT_EQ(SetupArgs::RegenStorageCfg(none, cf), 0);
}

// RegenFwdBkupCfg copies each listed key that exists into a "fwdbackuped_" key in the same
// section. It skips system's syspath and the absent cp_system section without error, and sets no
// change mark.
TEST_F(RegenExtras, BackupAndRestore) {
    ctl.backups = {{"bootloader", {"headpath", "blpath"}}, {"system", {"headpath", "syspath"}},
                   {"cp_system", {"headpath", "cp_syspath"}}};
    IniFile cf = Conf("[bootloader]\nheadpath = h.bin\nblpath = bl.bin\n[system]\nheadpath = sh.bin\n");
    EXPECT_EQ(SetupArgs::RegenFwdBkupCfg(a, cf), 0);
    EXPECT_EQ(cf.WriteString(), "[bootloader]\nheadpath = h.bin\nblpath = bl.bin\nfwdbackuped_headpath = h.bin\n"
                                "fwdbackuped_blpath = bl.bin\n[system]\nheadpath = sh.bin\n"
                                "fwdbackuped_headpath = sh.bin\n");
    EXPECT_EQ(ctl.changed, 0) << "a backup does not mark the items";

    // These stand in for values that a forward pass overwrote, so the restore has something to
    // undo.
    cf.Set("bootloader", "blpath", "pkg.bin");
    cf.Set("system", "headpath", "pkg_h.bin");
    const IniFile saved = cf;
    EXPECT_EQ(SetupArgs::BwdGenResCfg(a, cf), 0);
    EXPECT_EQ(cf.Get("bootloader", "blpath"), "bl.bin");
    EXPECT_EQ(cf.Get("system", "headpath"), "sh.bin");
    const std::string once = cf.WriteString();
    // The backups stay in the document after a restore, so a second restore copies the same values
    // again.
    EXPECT_EQ(SetupArgs::BwdGenResCfg(a, cf), 0);
    EXPECT_EQ(cf.WriteString(), once) << "restoring twice is restoring once";

    // A key without its backup ends the pass; what was restored stays.
    cf = saved;
    cf.Set("system", "syspath", "s.bin");
    EXPECT_EQ(SetupArgs::BwdGenResCfg(a, cf), ParameterError);
    EXPECT_EQ(lines.Error(), (std::vector<std::string>{"BwdRestoreBkupItem, system[fwdbackuped_syspath] key not exist",
                                                       "BwdRestoreRES, BwdRestoreBkupItem failed", "BwdGenResCfg failed"}));
    EXPECT_EQ(cf.Get("bootloader", "blpath"), "bl.bin");

    // BwdRestoreBkupItem takes the backup key's name. A name without the prefix is rejected, and
    // the bare prefix is rejected because it leaves an empty key to restore.
    const std::pair<const char*, const char*> bad[] = {
        {"headpath", "BwdRestoreBkupItem  backup_key_x headpath illegal, not startwith prefix fwdbackuped_"},
        {"fwdbackuped_", "BwdRestoreBkupItem  restored_key_x len 0 error"},
    };
    for (const auto& [key, line] : bad) {
        lines.Clear();
        EXPECT_EQ(SetupArgs::BwdRestoreBkupItem(cf, "bootloader", key), ParameterError);
        EXPECT_EQ(lines.Error(), std::vector<std::string>{line});
    }

    // Product selection on: neither pass touches the document.
    Asso().select_product_support = 1;
    const std::string now = cf.WriteString();
    EXPECT_EQ(SetupArgs::RegenFwdBkupCfg(a, cf), 0);
    EXPECT_EQ(SetupArgs::BwdGenResCfg(a, cf), 0);
    EXPECT_EQ(cf.WriteString(), now);
    // Even with product support on, a null control makes RegenFwdPreDefCfg and BwdGenResCfg fail.
    SetupArgs::RegenArgs none{args, nullptr};
    EXPECT_EQ(SetupArgs::RegenFwdPreDefCfg(none, cf), ParameterError);
    EXPECT_EQ(SetupArgs::BwdGenResCfg(none, cf), ParameterError);
}

// FwdGenCfgDemoTest saves the original text to config.org.back, replacing a stale copy. It drops
// pkgflx1 along with its bindtype and keeps pkgflx4 and config. It appends pkgflx0 to pkgflx3 with
// burnaddr 0x3fe000 and file paths under the regeneration directory.
TEST_F(RegenExtras, DemonstrationRewrite) {
    Top("[pkgflx1]\nfilepath = old.bin\nbindtype = x\n[pkgflx4]\nfilepath = keep.bin\n[config]\nlinenum = 1\n");
    const std::string original = TopText();
    WriteFile(dir.Path("config.org.back"), "stale copy");
    Asso().pkg_bins_regen_targetdir = "/regen";
    // The Info line found afterwards shows the run unmutes the logger, and getOff being 1 shows it
    // is muted again afterwards.
    Para().setOff();
    ASSERT_EQ(SetupArgs::FwdGenCfgDemoTest(args), 0);
    EXPECT_EQ(Para().getOff(), 1);
    Para().setOn();
    EXPECT_TRUE(lines.Has(Level::Info, "FwdGenCfgFile Entry"));
    EXPECT_EQ(ReadString(dir.Path("config.org.back")), original);
    EXPECT_EQ(TopText(), "[pkgflx4]\nfilepath = keep.bin\n[config]\nlinenum = 1\n\n"
                         "[pkgflx0]\nburnaddr = 0x3fe000\nfilepath = /regen/lfs-demo-flash.bin\n\n"
                         "[pkgflx1]\nburnaddr = 0x3fe000\nfilepath = /regen/pkgflxfile_0.bin\n\n"
                         "[pkgflx2]\nburnaddr = 0x3fe000\nfilepath = /regen/pkgflxfile_1.bin\n\n"
                         "[pkgflx3]\nburnaddr = 0x3fe000\nfilepath = /regen/MergeRfTable.bin\n\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"config.ini", "config.org.back"}));

    // With an empty target directory, the file paths are bare names.
    Asso().pkg_bins_regen_targetdir = "";
    ASSERT_EQ(SetupArgs::FwdGenCfgDemoTest(args), 0);
    EXPECT_EQ(Conf(TopText()).Get("pkgflx3", "filepath"), "MergeRfTable.bin");

    fs::remove(cfg);
    EXPECT_EQ(SetupArgs::FwdGenCfgDemoTest(args), SharedDefs::FileNotExistErr);
}

} // namespace
