// The storage layout is checked as a whole by the load: a storage or image
// name the tool does not know, a flash in use without a window and AP and CP
// flash windows that overlap fail the load with a line naming the key and
// the value (both keys and ranges for an overlap), before anything is
// published; layouts the tool can use load as before.
#include <cstdint>
#include <optional>

#include "LoadSteps.h"
#include "LoadTestSupport.h"
#include "SetupArgs/LoadPara.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "TestSupport/ProductFile.h"

namespace {

using namespace cfgload_test;

class LoadStorageLayout : public ::testing::Test {
protected:
    // The product manager file is ensured before any load. f.bin and cp.bin are written so that
    // rows naming them as filepath or cp_syspath find a real file in the scratch folder.
    void SetUp() override {
        TestSupport::EnsureProductManagerFile();
        args.cfgfile = dir.Path("config.ini");
        ASSERT_EQ(SetupArgs::SetTopCfgFile(args.cfgfile), 0);
        dir.Write("f.bin", "F");
        dir.Write("cp.bin", "C");
    }

    // Each call rewrites config.ini from scratch with the package mode off and an empty [config].
    // The row's sections follow, so no row sees another's keys. The args record is reused across
    // calls, and a refused load returns SharedDefs::ParameterError.
    int Load(const std::string& sections) {
        dir.Write("config.ini", "[package_info]\npkgflag = 0\n[config]\n" + sections);
        return SetupArgs::LoadParaToArgs(args);
    }

    // CfgDir is built before the fixture's SetUp runs, so the scratch folder and its first
    // config.ini exist by the time SetUp points args.cfgfile at them.
    CfgDir dir;
    // Captures the "Para" lines for the whole test; rows clear it themselves before checking
    // lines.
    ParaLines lines;
    SharedDefs::ParaArgs args = Args();
};

// Both flashes are listed so the CP window counts. The rows show the defaults this leaves: the AP
// window 0x800000-0xc00000 (size 0x400000) and the CP window 0x8800000-0x8900000 (size 0x100000).
const std::string kApCp = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n";
// cp_sysloadskip = 0 means cp_system is burned, so it puts an image on the CP flash.
const std::string kCpSystem = "[cp_system]\ncp_syspath = cp.bin\ncp_sysloadskip = 0\n";

// Worked examples from the rows: a CP base of 0x900000 plus the default size of 0x100000 gives
// 0x900000-0xa00000, inside the AP window. A CP base of 0xfff00000 plus 0x200000 ends at
// 0x100100000, past 2^32. An AP size of 0xfffff is cut to whole MB, giving 0, so no AP window is
// left.
TEST_F(LoadStorageLayout, ALayoutTheBoardCannotUseIsRefusedNamingItsKeyAndValue) {
    const struct {
        const char* name;
        std::string sections;
        // Rows may give only part of the line; it is matched as a substring, both in the log and
        // in the note.
        std::string line; // the refusal, as the load's error line and the note for the closing line say it
    } rows[] = {
        {"CP window inside the AP window", kApCp + "cp_flash_base_addr = 0x900000\n",
         "invalid config, section[storage_cfg]: the CP flash window 0x900000-0xa00000 (option[cp_flash_base_addr] "
         "0x900000, option[cp_flash_size] 0x100000) overlaps the AP flash window 0x800000-0xc00000 "
         "(option[ap_flash_size] 0x400000)"},
        {"CP window running into the AP window", kApCp + "cp_flash_base_addr = 0x700000\ncp_flash_size = 0x200000\n",
         "the CP flash window 0x700000-0x900000 (option[cp_flash_base_addr] 0x700000, option[cp_flash_size] "
         "0x200000) overlaps the AP flash window 0x800000-0xc00000"},
        {"AP window grown over the CP window", kApCp + "ap_flash_size = 0x8100000\n",
         "the CP flash window 0x8800000-0x8900000 (option[cp_flash_base_addr] 0x8800000, option[cp_flash_size] "
         "0x100000) overlaps the AP flash window 0x800000-0x8900000 (option[ap_flash_size] 0x8100000)"},
        {"CP window past 4 GiB", kApCp + "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n",
         "invalid config, section[storage_cfg]: the CP flash window 0xfff00000-0x100100000 "
         "(option[cp_flash_base_addr] 0xfff00000, option[cp_flash_size] 0x200000) ends past 4 GiB, the end of the "
         "32-bit address space"},
        {"AP window past 4 GiB", kApCp + "ap_flash_size = 0xFFF00000\n",
         "invalid config, section[storage_cfg] option[ap_flash_size] value 0xfff00000: the AP flash window "
         "0x800000-0x100700000 ends past 4 GiB, the end of the 32-bit address space"},
        {"unknown storage", "[storage_cfg]\nopt_storage_list = ap_flash tape\n",
         "invalid config, section[storage_cfg] option[opt_storage_list] value \"ap_flash tape\": \"tape\" is not a "
         "storage"},
        {"storage list with commas", "[storage_cfg]\nopt_storage_list = ap_flash,cp_flash\n",
         "option[opt_storage_list] value \"ap_flash,cp_flash\": \"ap_flash,cp_flash\" is not a storage"},
        {"CP flash inside a longer word", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash2\n",
         "\"cp_flash2\" is not a storage"},
        {"CP flash twice", "[storage_cfg]\nopt_storage_list = cp_flash ap_flash cp_flash\n",
         "option[opt_storage_list] value \"cp_flash ap_flash cp_flash\": \"cp_flash\" stands twice"},
        {"unknown AP flash image", "[storage_cfg]\nap_flash_spec_images = nosuchimage\n",
         "invalid config, section[storage_cfg] option[ap_flash_spec_images] value \"nosuchimage\": \"nosuchimage\" is "
         "not an image"},
        {"unknown CP flash image", kApCp + "cp_flash_spec_images = cp_system nosuchimage\n",
         "option[cp_flash_spec_images] value \"cp_system nosuchimage\": \"nosuchimage\" is not an image"},
        {"AP flash size 0", "[storage_cfg]\nap_flash_size = 0\n",
         "invalid config, section[storage_cfg] option[ap_flash_size] value 0x0 leaves no AP flash window"},
        {"AP flash size under 1 MB", "[storage_cfg]\nap_flash_size = 0xFFFFF\n",
         "option[ap_flash_size] value 0xfffff leaves no AP flash window: flash sizes are used in whole MB"},
        {"CP flash size 0 with the CP system image on it", kApCp + "cp_flash_size = 0\n" + kCpSystem,
         "invalid config, section[storage_cfg] option[cp_flash_size] value 0x0 leaves no CP flash window, but "
         "cp_system goes to the CP flash"},
        {"CP flash size 0 with a flex image on it",
         kApCp + "cp_flash_size = 0x80000\n[flexfile0]\nfilepath = f.bin\nburnaddr = 0x8800000\n"
                 "storage_type = cp_flash\n",
         "option[cp_flash_size] value 0x80000 leaves no CP flash window, but flexfile0 goes to the CP flash"},
    };
    SharedDefs::ConstUpdateFromValues({});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row so that a line logged by an earlier row cannot satisfy this row's
        // Contains.
        lines.Clear();
        EXPECT_EQ(Load(row.sections), SharedDefs::ParameterError);
        EXPECT_TRUE(lines.Contains(row.line)) << row.line;
        // Taken every row, so that one row's refusal is not read as the next row's.
        const SharedDefs::ConfigRefusal note = SharedDefs::TakeConfigRefusal();
        EXPECT_NE(note.text.find(row.line), std::string::npos) << note.text;
        EXPECT_EQ(note.code, SharedDefs::ParameterError);
        // Every refusal carries a remedy; its exact text is checked in
        // TheRemedyNamesTheAddressesThatLeaveRoom.
        EXPECT_FALSE(note.hint.empty());
        // The layout must still equal an empty FlashLayoutValues, showing that the refusal came
        // before anything was published.
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), SharedDefs::FlashLayoutValues{}) << "a refused layout is published";
    }
}

// A refusal of the windows is noted as a record of what was refused (the
// windows as the board would be told them), which the line is said from;
// another refusal of the layout notes none.
TEST_F(LoadStorageLayout, AWindowRefusalIsNotedAsItsWindows) {
    using Fault = SharedDefs::WindowRefusal::Fault;
    // fault is nullopt for a refusal that is not about the windows; such a note must carry no
    // windows record.
    const struct {
        const char* name;
        std::string sections;
        std::optional<Fault> fault;
        std::uint64_t apBase, apEnd, cpBase, cpEnd;
    } rows[] = {
        {"CP window inside the AP window", kApCp + "cp_flash_base_addr = 0x900000\n", Fault::Overlap, 0x800000,
         0xc00000, 0x900000, 0xa00000},
        {"CP window past 4 GiB", kApCp + "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n",
         Fault::CpPast4GiB, 0x800000, 0xc00000, 0xfff00000, 0x100100000},
        {"AP window past 4 GiB", kApCp + "ap_flash_size = 0xFFF00000\n", Fault::ApPast4GiB, 0x800000, 0x100700000,
         0x8800000, 0x8900000},
        {"AP flash size under 1 MB, cut to none", kApCp + "ap_flash_size = 0xFFFFF\n", Fault::NoApWindow, 0x800000,
         0x800000, 0x8800000, 0x8900000},
        {"unknown storage", "[storage_cfg]\nopt_storage_list = ap_flash tape\n", std::nullopt, 0, 0, 0, 0},
    };
    SharedDefs::ConstUpdateFromValues({});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Load(row.sections), SharedDefs::ParameterError);
        const SharedDefs::ConfigRefusal note = SharedDefs::TakeConfigRefusal();
        // ASSERT rather than EXPECT, so a missing record stops the test before it is dereferenced
        // below.
        ASSERT_EQ(note.windows.has_value(), row.fault.has_value());
        if (!note.windows) continue;
        EXPECT_EQ(note.windows->fault, *row.fault);
        EXPECT_EQ(note.windows->ap.base, row.apBase);
        EXPECT_EQ(note.windows->ap.end, row.apEnd);
        EXPECT_EQ(note.windows->cp.base, row.cpBase);
        EXPECT_EQ(note.windows->cp.end, row.cpEnd);
    }
}

// Every address a remedy offers is one a 32-bit word carries, with the
// window it starts ending within 4 GiB.
TEST_F(LoadStorageLayout, TheRemedyNamesTheAddressesThatLeaveRoom) {
    // The addresses in the hints follow from the defaults. For the CP window (size 0x100000) to
    // clear the AP window, it must start at 0xc00000 or later, or end by 0x800000, which gives a
    // base of 0x700000 or below. An AP size of 0xFF800000 ends the AP window exactly at
    // 0x100000000, so there is no room above it. A CP size of 0x900000 is more than the 0x800000
    // below the AP base, so only shrinking the AP window helps. The largest AP size is 0x100000000
    // - 0x800000 = 0xff800000, and the highest CP base is 0x100000000 - 0x200000 = 0xffe00000.
    const struct {
        const char* name;
        std::string storage;
        std::string hint;
    } rows[] = {
        {"room above and below", "cp_flash_base_addr = 0x900000\n",
         "give [storage_cfg] cp_flash_base_addr 0xc00000 or above or 0x700000 or below, so that the windows do not "
         "meet, or make [storage_cfg] ap_flash_size smaller"},
        {"AP window up to 4 GiB: room below only", "ap_flash_size = 0xFF800000\n",
         "give [storage_cfg] cp_flash_base_addr 0x700000 or below, so that the windows do not meet, or make "
         "[storage_cfg] ap_flash_size smaller"},
        {"no room for the CP window", "ap_flash_size = 0xFF800000\ncp_flash_size = 0x900000\n",
         "make [storage_cfg] ap_flash_size smaller, so that the windows do not meet"},
        {"AP window past 4 GiB", "ap_flash_size = 0xFFF00000\n", "give [storage_cfg] ap_flash_size 0xff800000 or less"},
        {"CP window past 4 GiB", "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n",
         "give [storage_cfg] cp_flash_base_addr 0xffe00000 or below, or make [storage_cfg] cp_flash_size smaller"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // row.storage carries only keys; the [storage_cfg] header comes from kApCp.
        EXPECT_EQ(Load(kApCp + row.storage), SharedDefs::ParameterError);
        EXPECT_EQ(SharedDefs::TakeConfigRefusal().hint, row.hint);
    }
}

// Windows are treated as half-open. A CP base of 0x700000 ends exactly at the AP base, and
// 0xc00000 starts exactly at the AP end. 0xFFF00000 + 0x100000 ends at exactly 2^32, which still
// loads.
TEST_F(LoadStorageLayout, LayoutsTheToolCanUseStillLoad) {
    const struct {
        const char* name;
        std::string sections;
    } rows[] = {
        {"no layout section", ""},
        {"empty section", "[storage_cfg]\n"},
        {"CP window just below the AP window", kApCp + "cp_flash_base_addr = 0x700000\n"},
        {"CP window right after the AP window", kApCp + "cp_flash_base_addr = 0xc00000\n"},
        // 4.5 MB is used as 4 MB: the AP window ends at 0xc00000.
        {"part-MB AP size next to the CP window", kApCp + "ap_flash_size = 0x480000\ncp_flash_base_addr = 0xc00000\n"},
        {"CP window ending at 4 GiB", kApCp + "cp_flash_base_addr = 0xFFF00000\n"},
        {"AP window ending at 4 GiB", kApCp + "ap_flash_size = 0xFF800000\ncp_flash_base_addr = 0x700000\n"},
        // Without a CP flash its window is empty, wherever its base.
        {"CP base inside the AP window, no CP flash", "[storage_cfg]\nopt_storage_list = ap_flash\n"
                                                      "cp_flash_base_addr = 0x900000\n"},
        {"external storages, blanks and tabs", "[storage_cfg]\nopt_storage_list = ap_flash  cp_flash\tEF EFID07\n"
                                               "ext_stor_info = NAME:EF,BASE_LNA:0x20000000,BASE_SIZE:0x1000\n"},
        {"plain memory", "[storage_cfg]\nopt_storage_list = mem ap_flash\n"},
        {"image lists", kApCp + "ap_flash_spec_images = bootloader  system flexfile3 pkgflx0 bootld2 agentboot\n"
                                "cp_flash_spec_images = cp_system\n"},
        {"image list given empty", "[storage_cfg]\nap_flash_spec_images =\n"},
        {"CP system on the AP flash", "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n" +
                                          kCpSystem},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lines.Clear();
        EXPECT_EQ(Load(row.sections), 0);
        // An empty note text means that a load which succeeds notes no refusal.
        EXPECT_EQ(SharedDefs::TakeConfigRefusal().text, "");
    }
}

// A CP flash size of 0 tells the board it has no CP flash: taken when no
// image goes there, and said.
TEST_F(LoadStorageLayout, ACpFlashSizeOfZeroWithNothingOnItIsSaid) {
    // With cp_sysloadskip = 1, cp_system is not burned, so nothing goes to the CP flash.
    const std::string skipped = "[cp_system]\ncp_syspath = cp.bin\ncp_sysloadskip = 1\n";
    // Runs twice: once with no cp_system section at all and once with it skipped. Both must load
    // and log the same line.
    for (const std::string& cpSystem : {std::string(), skipped}) {
        lines.Clear();
        ASSERT_EQ(Load(kApCp + "cp_flash_size = 0\n" + cpSystem), 0);
        EXPECT_TRUE(lines.Contains("config section[storage_cfg] option[cp_flash_size] value 0x0: the board is told it "
                                   "has no CP flash although opt_storage_list names cp_flash; no image goes there"));
        // The size of 0 reaches the record unchanged, so the board is told there is no CP flash.
        EXPECT_EQ(args.cp_flash_size, 0);
    }
}

// A layout the selected product gives is named by the product and its
// storages, not by keys the file does not hold.
TEST(StorageLayoutFromProduct, RefusalsNameTheProductsStorages) {
    // No file is involved here: the records are filled by hand and CheckStorageLayout is called on
    // them directly. With stor_cfg_src set to StorFrPrCfgSrc, refusals name product P and its
    // storages instead of file sections and keys.
    ParaLines lines;
    SetupArgs::CfgRecords r;
    r.package_info.selinfo.selected_product = "P";
    SetupArgs::StorageCfg& sc = r.storage_cfg;
    sc.stor_cfg_src = SharedDefs::StorFrPrCfgSrc;
    // Only cp_flash is listed, yet the expected text still checks the CP window against the
    // default AP window 0x800000-0xc00000 with its size of 0x400000.
    sc.opt_storage_list = "cp_flash";
    sc.cp_flash_size = 0x100000;
    sc.cp_flash_base_addr = 0x900000;
    // Clears any note left by an earlier test so that the next take sees only this check's
    // refusal.
    SharedDefs::TakeConfigRefusal();
    EXPECT_EQ(SetupArgs::CheckStorageLayout(r), SharedDefs::ParameterError);
    SharedDefs::ConfigRefusal note = SharedDefs::TakeConfigRefusal();
    EXPECT_EQ(note.text, "invalid config, product P: the CP flash window 0x900000-0xa00000 (storage cp_flash base "
                         "0x900000, storage cp_flash size 0x100000) overlaps the AP flash window 0x800000-0xc00000 "
                         "(storage ap_flash size 0x400000)");
    EXPECT_EQ(note.hint, "give product P's storage cp_flash base 0xc00000 or above or 0x700000 or below, so that the "
                         "windows do not meet, or make product P's storage ap_flash size smaller");

    // Moving the CP base to 0x8800000 ends the overlap, so the next refusal comes from the unknown
    // image name alone.
    sc.cp_flash_base_addr = 0x8800000;
    sc.ap_flash_spec_images = {"bootloader", "nosuchimage"};
    EXPECT_EQ(SetupArgs::CheckStorageLayout(r), SharedDefs::ParameterError);
    note = SharedDefs::TakeConfigRefusal();
    EXPECT_EQ(note.text, "invalid config, product P ap_flash_spec_images value \"bootloader nosuchimage\": "
                         "\"nosuchimage\" is not an image");

    // A product's value is never cut to 32 bits.
    sc.ap_flash_spec_images = {"bootloader", "system"};
    // 0x100400000 cut to 32 bits would be 0x400000, a valid size, so refusing it shows that the
    // value is not truncated. The negative value must be refused as well.
    for (const int64_t wide : {int64_t{0x100400000}, int64_t{-0x400000}}) {
        sc.ap_flash_size = wide;
        EXPECT_EQ(SetupArgs::CheckStorageLayout(r), SharedDefs::ParameterError);
        note = SharedDefs::TakeConfigRefusal();
        // rfind with position 0 returning 0 means the text starts with that prefix.
        EXPECT_EQ(note.text.rfind("invalid config, product P storage ap_flash size value ", 0), 0u) << note.text;
        EXPECT_NE(note.text.find(" does not fit 32 bits"), std::string::npos) << note.text;
    }

    // With an AP size of 0x400000, the windows are 0x800000-0xc00000 and 0x8800000-0x8900000, and
    // both images are known, so the check passes with 0.
    sc.ap_flash_size = 0x400000;
    EXPECT_EQ(SetupArgs::CheckStorageLayout(r), 0);
}

} // namespace
