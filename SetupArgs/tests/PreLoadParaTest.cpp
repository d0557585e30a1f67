/*
 * Tests PreLoadConstPara, which reads the three storage flash window values from a configuration
 * file into a call record and publishes them as the process-wide flash layout. SetUp and TearDown
 * reset that layout to the FlashLayoutValues defaults, because it is shared state that would
 * otherwise carry over between tests. Each test checks both the record and CurrentFlashLayout
 * after a success, a stop, a read failure or a refused window. One test checks that the preload
 * publishes exactly what LoadParaToArgs followed by ApplyFlashLayout publishes for the same file.
 * Another checks that a missing file name falls back to config.ini in the tool folder, which then
 * becomes the top configuration file.
 */
#include "SetupArgs/PreLoadPara.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport/Logging.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/ProductFile.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace SetupArgs {
namespace {

using TestSupport::TempDir;

// A host call record with the fields the pre-load reads and writes.
struct PreLoadRecord {
    // Both std::nullopt and an empty string count as no file name;
    // WithoutFileNameTheDefaultFileIsUsed gets the same result for each.
    std::optional<std::string> cfgfile;
    // -1 marks a field the preload never wrote; failed, refused and stopped runs must leave it at
    // -1.
    int64_t ap_flash_size = -1, cp_flash_size = -1, cp_flash_base_addr = -1;
};

class PreLoadPara : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::EnsureProductManagerFile();
        // EnsureProductManagerFile runs before any preload, and the layout starts from the
        // defaults so no earlier test's published windows show through.
        SharedDefs::ConstUpdateFromValues(SharedDefs::FlashLayoutValues{});
    }
    void TearDown() override { SharedDefs::ConstUpdateFromValues(SharedDefs::FlashLayoutValues{}); }
    // Returns the file's full path inside the temporary folder, ready to store in cfgfile.
    std::string Write(const std::string& name, const std::string& text) {
        dir_.Write(name, text);
        return dir_.Path(name);
    }
    TempDir dir_;
};

TEST_F(PreLoadPara, ReadsTheThreeValuesAndPushesThem) {
    PreLoadRecord rec;
    rec.cfgfile = Write("a.ini", "[storage_cfg]\nap_flash_size = 0x800000\ncp_flash_size = 0\n"
                                 "cp_flash_base_addr = 9000000\nopt_storage_list = \n");
    TestSupport::LogCapture cap;
    ASSERT_EQ(PreLoadConstPara(rec), 0);
    EXPECT_EQ(rec.ap_flash_size, 0x800000);
    EXPECT_EQ(rec.cp_flash_size, 0);
    EXPECT_EQ(rec.cp_flash_base_addr, 0x9000000);
    const auto now = SharedDefs::CurrentFlashLayout();
    EXPECT_EQ(now.ap_flash_size, 0x800000u);
    EXPECT_EQ(now.cp_flash_size, 0u);
    EXPECT_EQ(now.cp_flash_base_addr, 0x9000000u);
    // Each published value is logged once as key:0x followed by lowercase hex, so a size of 0 logs
    // as "cp_flash_size:0x0".
    EXPECT_EQ(cap.Count("ap_flash_size:0x800000"), 1);
    EXPECT_EQ(cap.Count("cp_flash_size:0x0"), 1);
    EXPECT_EQ(cap.Count("cp_flash_base_addr:0x9000000"), 1);

    // The same values again change nothing and log nothing at debug level.
    cap.clear();
    ASSERT_EQ(PreLoadConstPara(rec), 0);
    // "_size:0x" matches both size lines at once.
    EXPECT_EQ(cap.Count("_size:0x"), 0);
    EXPECT_EQ(cap.Count("cp_flash_base_addr:0x"), 0);
}

// A stop during the pre-load is a stop, not an unknown fault, and publishes
// nothing.
TEST_F(PreLoadPara, AStopIsAnsweredAsAStop) {
    PreLoadRecord rec;
    rec.cfgfile = Write("a.ini", "[storage_cfg]\nap_flash_size = 0x800000\nopt_storage_list = \n");
    {
        const SharedDefs::BreakScope command;
        // The break is requested inside the BreakScope, so the preload sees it and returns
        // DownloadBreakError, not a generic error.
        SharedDefs::RequestUserBreak();
        EXPECT_EQ(PreLoadConstPara(rec), SharedDefs::DownloadBreakError);
    }
    // Cleared after the scope ends, so later tests do not start with a pending stop.
    SharedDefs::ResetUserBreak();
    EXPECT_EQ(rec.ap_flash_size, -1);
    EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, SharedDefs::FlashLayoutValues{}.ap_flash_size);
}

// The windows come from where the load takes them: the defaults without a
// storage section, and a CP window only where the storage list has the CP
// flash. The load of the same file publishes the same three values.
TEST_F(PreLoadPara, PublishesTheWindowsTheLoadPublishes) {
    // Without cp_flash in opt_storage_list, cp_flash_size publishes as 0 even when the file sets
    // it, but cp_flash_base_addr is still taken from the file, as the last case shows with
    // 0x800000. With the CP window unused, an AP window of 0x9000000 may reach over the default CP
    // base.
    const struct {
        const char* name;
        std::string text;
        SharedDefs::FlashLayoutValues published;
    } cases[] = {
        {"no storage section", "[config]\nlinenum = 1\n", {0x400000, 0, 0x8800000}},
        {"no CP flash listed", "[storage_cfg]\nopt_storage_list = \nap_flash_size = 0x200000\n",
         {0x200000, 0, 0x8800000}},
        {"AP only, its window over the default CP base", "[storage_cfg]\nopt_storage_list = ap_flash\n"
                                                          "ap_flash_size = 0x9000000\n",
         {0x9000000, 0, 0x8800000}},
        {"CP flash listed without its keys", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n",
         {0x400000, 0x100000, 0x8800000}},
        {"CP keys without the CP flash listed", "[storage_cfg]\nopt_storage_list = ap_flash\n"
                                                "cp_flash_size = 0x200000\ncp_flash_base_addr = 0x800000\n",
         {0x400000, 0, 0x800000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("layout.ini", c.text);
        // The layout is seeded with values no case expects, so publishing the defaults shows up as
        // a change.
        SharedDefs::ConstUpdateFromValues({0x100000, 0x100000, 0x100000});
        PreLoadRecord rec;
        rec.cfgfile = file;
        ASSERT_EQ(PreLoadConstPara(rec), 0);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), c.published);

        // Reseeded so the load path's check cannot pass on the value the preload left behind.
        SharedDefs::ConstUpdateFromValues({0x100000, 0x100000, 0x100000});
        SharedDefs::ParaArgs args;
        args.cfgfile = file;
        args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        args.tLdCallPara->SetInterEmptyAssPara();
        const TopCfgFileOnThisThread asTop(file); // the load resolves its names against a top file
        ASSERT_EQ(LoadParaToArgs(args), 0);
        // LoadParaToArgs only fills args; the layout changes only when ApplyFlashLayout publishes
        // it.
        ApplyFlashLayout(args);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), c.published);
    }
}

TEST_F(PreLoadPara, FailuresChangeNothing) {
    SharedDefs::ConstUpdateFromValues({0x200000, 0x100000, 0x8800000});
    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // A missing path and a folder both give FileNotExistErr. A duplicate section or non-UTF-8 text
    // gives FileCheckErr. A value that is not hex, or that needs more than 32 bits, gives
    // ParameterError: 0x100400000 has 33 significant bits.
    const int missing = SharedDefs::FileNotExistErr, broken = SharedDefs::FileCheckErr;
    const Case cases[] = {
        {"missing file", dir_.Path("none.ini"), missing},
        {"duplicate section", Write("dup.ini", "[storage_cfg]\nap_flash_size = 0x1\n[storage_cfg]\n"), broken},
        {"not utf-8", Write("bin.ini", "[storage_cfg]\nap_flash_size = \xff\n"), broken},
        {"a folder", dir_.Path(), missing},
        {"wider than 32 bits", Write("wide.ini", "[storage_cfg]\nap_flash_size = 0x100400000\n"),
         SharedDefs::ParameterError},
        {"no hexadecimal number", Write("big.ini", "[storage_cfg]\nap_flash_size = big\n"),
         SharedDefs::ParameterError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreLoadRecord rec;
        rec.cfgfile = c.file;
        EXPECT_EQ(PreLoadConstPara(rec), c.code);
        EXPECT_EQ(rec.ap_flash_size, -1);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, 0x200000u);
    }
}

// The preload runs the load's window check: windows the load refuses are
// refused here too, naming their keys and values, and nothing is published.
// Each file has the CP flash in its storage list, so that its CP window is
// in use.
TEST_F(PreLoadPara, WindowsTheLoadRefusesAreNotPublished) {
    // Non-default values, so a refusal that published anything would show as a difference.
    const SharedDefs::FlashLayoutValues before{0x200000, 0x100000, 0x8800000};
    SharedDefs::ConstUpdateFromValues(before);
    const struct {
        const char* name;
        std::string storage;
        std::string says;
    } refused[] = {
        {"CP window inside the AP window", "cp_flash_base_addr = 0x800000\ncp_flash_size = 0x100000\n",
         "invalid config, section[storage_cfg]: the CP flash window 0x800000-0x900000 (option[cp_flash_base_addr] "
         "0x800000, option[cp_flash_size] 0x100000) overlaps the AP flash window 0x800000-0xc00000 "
         "(option[ap_flash_size] 0x400000)"},
        {"one byte of overlap", "cp_flash_base_addr = 0xbfffff\n", "overlaps the AP flash window 0x800000-0xc00000"},
        {"default CP window under a large AP window", "ap_flash_size = 0x8100000\n",
         "the CP flash window 0x8800000-0x8900000"},
        {"CP window past 4 GiB", "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n",
         "invalid config, section[storage_cfg]: the CP flash window 0xfff00000-0x100100000 "
         "(option[cp_flash_base_addr] 0xfff00000, option[cp_flash_size] 0x200000) ends past 4 GiB"},
        {"AP window past 4 GiB", "ap_flash_size = 0xFFF00000\ncp_flash_base_addr = 0x700000\n",
         "invalid config, section[storage_cfg] option[ap_flash_size] value 0xfff00000: the AP flash window "
         "0x800000-0x100700000 ends past 4 GiB"},
        {"AP window under 1 MB", "ap_flash_size = 0xFFFFF\n",
         "option[ap_flash_size] value 0xfffff leaves no AP flash window"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture cap;
        PreLoadRecord rec;
        rec.cfgfile = Write("bad.ini", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n" + c.storage);
        EXPECT_EQ(PreLoadConstPara(rec), SharedDefs::ParameterError);
        EXPECT_EQ(rec.ap_flash_size, -1);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), before);
        EXPECT_TRUE(cap.Contains(c.says)) << cap.Text();
        // The refusal is also kept as a note carrying the same text, the ParameterError code and a
        // non-empty hint.
        const SharedDefs::ConfigRefusal note = SharedDefs::TakeConfigRefusal();
        EXPECT_NE(note.text.find(c.says), std::string::npos) << note.text;
        EXPECT_EQ(note.code, SharedDefs::ParameterError);
        EXPECT_FALSE(note.hint.empty());
    }

    // Windows that meet nowhere are published, up to the last byte below 4 GiB.
    const struct {
        const char* name;
        std::string storage;
        SharedDefs::FlashLayoutValues published;
    } taken[] = {
        {"CP window right after the AP window", "cp_flash_base_addr = 0xc00000\n", {0x400000, 0x100000, 0xc00000}},
        {"CP window right below the AP window", "cp_flash_base_addr = 0x700000\n", {0x400000, 0x100000, 0x700000}},
        {"part-MB AP size beside the CP window", "ap_flash_size = 0x4fffff\ncp_flash_base_addr = 0xc00000\n",
         {0x400000, 0x100000, 0xc00000}},
        {"CP window ending at 4 GiB", "cp_flash_base_addr = 0xfff00000\n", {0x400000, 0x100000, 0xfff00000}},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.name);
        PreLoadRecord rec;
        rec.cfgfile = Write("good.ini", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n" + c.storage);
        EXPECT_EQ(PreLoadConstPara(rec), 0);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), c.published);
    }
}

TEST_F(PreLoadPara, WithoutFileNameTheDefaultFileIsUsed) {
    // Without config.ini in the tool folder the default file cannot become
    // the top configuration file, and the previous one stays; nor does a
    // config.ini there that is refused. One that is taken becomes the top
    // file.
    TempDir toolDir;
    // From here on the tool folder is the fresh temporary folder, so no config.ini exists there
    // yet.
    TestSupport::ToolDirScope tool(toolDir.Path());
    TestSupport::EnsureProductManagerFile();
    const std::string top = Write("top.ini", "[storage_cfg]\n");
    // Sets a known top file, so the tests can see whether a default file replaced it.
    ASSERT_EQ(SetTopCfgFile(top), 0);
    const std::optional<std::string> nones[] = {std::nullopt, std::string()};
    for (const std::optional<std::string>& none : nones) {
        PreLoadRecord rec;
        rec.cfgfile = none;
        EXPECT_EQ(PreLoadConstPara(rec), SharedDefs::FileNotExistErr);
        EXPECT_EQ(GetTopCfgFile(), top);
    }
    const SharedDefs::FlashLayoutValues before = SharedDefs::CurrentFlashLayout();
    // This CP base of 0x800000 falls inside the default AP window 0x800000-0xc00000, so the file
    // is refused with ParameterError and does not become the top file.
    toolDir.Write("config.ini", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_base_addr = 0x800000\n");
    for (const std::optional<std::string>& none : nones) {
        PreLoadRecord rec;
        rec.cfgfile = none;
        EXPECT_EQ(PreLoadConstPara(rec), SharedDefs::ParameterError);
        EXPECT_EQ(GetTopCfgFile(), top);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), before);
    }
    toolDir.Write("config.ini", "[storage_cfg]\nap_flash_size = 0x800000\n");
    PreLoadRecord taken;
    ASSERT_EQ(PreLoadConstPara(taken), 0);
    EXPECT_EQ(GetTopCfgFile(), toolDir.Path("config.ini"));
    EXPECT_EQ(taken.ap_flash_size, 0x800000);
    // Restores the earlier top file, so the record test below does not run against config.ini.
    ASSERT_EQ(SetTopCfgFile(top), 0);
    // The parameter record's text field is read the same way.
    SharedDefs::ParaArgs args;
    args.cfgfile = Write("d.ini", "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x200000\n");
    // The ParaArgs overload of PreLoadConstPara fills the matching fields of that record.
    ASSERT_EQ(PreLoadConstPara(args), 0);
    EXPECT_EQ(args.cp_flash_size, 0x200000);
}

} // namespace
} // namespace SetupArgs
