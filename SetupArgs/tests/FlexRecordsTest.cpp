// Validity of flex and package flex entries.
#include "SetupArgs/FlexRecords.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

using TestSupport::TempDir;

// Fixture that writes a.bin and c.bin into a temporary folder before each test; b.bin is never
// written, so missing() gives a path that fails the file check while existing() passes it.
class FlexRecords : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("a.bin", "a");
        dir_.Write("c.bin", "c");
    }
    std::string existing() const { return dir_.Path("a.bin"); }
    std::string missing() const { return dir_.Path("b.bin"); }
    TempDir dir_;
};

// A default-built entry has burn address 0 and no file path, so it is invalid as it stands until a
// test supplies both.
TEST_F(FlexRecords, FreshRecords) {
    const TFleximg f;
    EXPECT_EQ(f.flexname, "flexfile0");
    EXPECT_EQ(f.bindtype, "");
    EXPECT_EQ(f.burnaddr, 0);
    EXPECT_EQ(f.opt_storage_type_str, "");
    EXPECT_TRUE(f.flx_choice_item_list.empty());
    EXPECT_FALSE(f.filepath.has_value());
    EXPECT_EQ(TPkgFlximg().flexname, "PkgFlx0");
}

// The storage type is matched exactly: only an empty string or "ap_flash" counts as AP and only
// "cp_flash" counts as CP, so a change of letter case or a trailing space makes the entry count as
// neither.
TEST_F(FlexRecords, StorageTests) {
    struct Case {
        const char* type;
        int ap, cp;
    };
    for (const Case& c : {Case{"", 1, 0}, Case{"ap_flash", 1, 0}, Case{"cp_flash", 0, 1}, Case{"AP_FLASH", 0, 0},
                          Case{"ap_flash ", 0, 0}, Case{"EF01", 0, 0}}) {
        TFleximg f;
        f.opt_storage_type_str = c.type;
        EXPECT_EQ(f.IsOptStorTypeForAP(), c.ap) << c.type;
        EXPECT_EQ(f.IsOptStorTypeForCP(), c.cp) << c.type;
    }
}

// Burn address 0 is refused for AP and CP storage, with an empty type counting as AP. It is
// accepted for any other storage string, including "Ap_flash", because the match is exact. A
// malformed address, kept as nullopt, fails and logs one line even when the entry is forced. A
// missing file is accepted only when both forced flags are set.
TEST_F(FlexRecords, PlainEntryValidityTable) {
    struct Case {
        const char* name;
        std::optional<int64_t> burnaddr;
        const char* storage;
        bool fileExists;
        int64_t lostButForced;
        int valid;
        const char* logLine; // expected line, or nullptr for none
    };
    const Case cases[] = {
        {"ap at 0", 0, "", true, 0, 0, nullptr},
        {"ap_flash at 0", 0, "ap_flash", true, 0, 0, nullptr},
        {"cp_flash at 0", 0, "cp_flash", true, 0, 0, nullptr},
        {"external at 0", 0, "EF01", true, 0, 1, nullptr},
        {"odd case storage at 0", 0, "Ap_flash", true, 0, 1, nullptr},
        {"address, file", 0x10000, "", true, 0, 1, nullptr},
        {"address, no file", 0x10000, "", false, 0, 0, nullptr},
        {"no file but forced", 0x10000, "", false, 1, 1, "TFleximg ChkLostButForceValid, flexname flexfile3, filepath "},
        {"malformed address", std::nullopt, "", true, 0, 0, "burnaddr not a hexadecimal number"},
        {"malformed address, external", std::nullopt, "EF01", true, 0, 0, "burnaddr not a hexadecimal number"},
        {"malformed address, forced", std::nullopt, "", false, 1, 0, "burnaddr not a hexadecimal number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFleximg f;
        f.flexname = "flexfile3";
        f.burnaddr = c.burnaddr;
        f.opt_storage_type_str = c.storage;
        f.filepath = c.fileExists ? existing() : missing();
        // Both flags take the same value, so only the forced row turns on lost-but-forced
        // handling.
        f.file_optional_or_forced = c.lostButForced;
        f.lost_but_forced_valid = c.lostButForced;
        // Captures the log lines written during valid(). A row with a log line expects exactly one
        // match; any other row expects no output at all.
        TestSupport::LogCapture cap;
        EXPECT_EQ(f.valid(), c.valid);
        if (c.logLine) {
            EXPECT_EQ(cap.Count(c.logLine), 1);
        } else {
            EXPECT_TRUE(cap.lines().empty());
        }
    }
}

// A folder path passes the existence check like a file, but an entry with no path at all is
// invalid.
TEST_F(FlexRecords, FolderCountsAsFileAndMissingPathIsNoFile) {
    TFleximg f;
    f.burnaddr = 0x1000;
    f.filepath = dir_.Path();
    EXPECT_EQ(f.valid(), 1);
    f.filepath.reset();
    EXPECT_EQ(f.valid(), 0);
}

// Choice items are checked in list order and each found file logs "file exist". For "second
// missing stops", one item is found and one is missing, so valid() returns 0 before index 2 is
// reached. When tolerated, checking goes on to the third item: two are found, one is missing and
// one tolerance line is logged. Log indexes count from zero, so ", 2:" shows up only when the
// third item is checked.
TEST_F(FlexRecords, ChoiceEntryValidityTable) {
    struct Case {
        const char* name;
        bool secondExists;
        int64_t lostButForced;
        int valid;
        int existLines, missingLines, toleratedLines;
    };
    const Case cases[] = {
        {"all three exist", true, 0, 1, 3, 0, 0},
        {"second missing stops", false, 0, 0, 1, 1, 0},
        {"second missing tolerated", false, 1, 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFleximg f;
        f.flexname = "flexfile1";
        f.burnaddr = 0x20000;
        f.filepath = missing(); // a choice entry never looks at its own path
        f.choose_path_by_chipid = 1;
        f.flx_choice_item_list = {{"01", existing()}, {"02", c.secondExists ? existing() : missing()},
                                  {"03", dir_.Path("c.bin")}};
        f.chocflx_lost_but_frc_valid = c.lostButForced;
        TestSupport::LogCapture cap;
        EXPECT_EQ(f.valid(), c.valid);
        EXPECT_EQ(cap.Count("file exist"), c.existLines);
        EXPECT_EQ(cap.Count("file not exist"), c.missingLines);
        EXPECT_EQ(cap.Count("chk_valid_for_flxchoc ChkFlxChocLostButFrcValid, flexname flexfile1"),
                  c.toleratedLines);
        if (!c.secondExists) {
            EXPECT_EQ(cap.Count("flexname flexfile1, 1:" + missing() + ", file not exist"), 1);
        }
        EXPECT_EQ(cap.Count(", 2:"), c.valid ? 1 : 0);
    }
}

// The "list empty" line is counted twice because both the direct check and valid() log it for this
// empty choice list.
TEST_F(FlexRecords, EmptyChoiceListIsNotValid) {
    TFleximg f;
    f.burnaddr = 0x20000;
    f.choose_path_by_chipid = 1;
    TestSupport::LogCapture cap;
    EXPECT_EQ(f.chk_valid_for_flxchoc(), 0);
    EXPECT_EQ(f.valid(), 0);
    EXPECT_EQ(cap.Count("chk_valid_for_flxchoc flexname flexfile0, list empty"), 2);
}

// SetLostButForceValid logs the file path followed by a space. ClrAllChoiceInfo resets every
// choice field but keeps the plain lost-but-forced mark, and the vector copied beforehand keeps
// its one item.
TEST_F(FlexRecords, MarksAndClearingChoiceState) {
    TFleximg f;
    f.filepath = existing();
    TestSupport::LogCapture cap;
    f.SetLostButForceValid();
    EXPECT_EQ(f.ChkLostButForceValid(), 1);
    EXPECT_EQ(cap.Count("TFleximg SetLostButForceValid, flexname flexfile0, filepath " + existing() + " "), 1);

    f.choose_path_by_chipid = 1;
    f.flx_choice_item_list = {{"01", existing()}};
    f.choice_universal_data_size = 4;
    f.select_chipid_mode = "file_chipid_by_ordered_index";
    f.SetFlxChocLostButFrcValid();
    f.flxchoc_allow_getattr_dbg = 1;
    const auto earlier = f.flx_choice_item_list;
    f.ClrAllChoiceInfo();
    EXPECT_EQ(f.ChkFlxChoosePathByCidOn(), 0);
    EXPECT_TRUE(f.flx_choice_item_list.empty());
    EXPECT_EQ(f.choice_universal_data_size, 0);
    EXPECT_EQ(f.select_chipid_mode, "");
    EXPECT_EQ(f.ChkFlxChocLostButFrcValid(), 0);
    EXPECT_EQ(f.flxchoc_allow_getattr_dbg, 0);
    EXPECT_EQ(f.ChkLostButForceValid(), 1); // not part of the choice state
    EXPECT_EQ(earlier.size(), 1u);
}

// At address 0 a package entry is valid only with bindtype PKGFLXEF or PKGFLXEF01 and an existing
// file; the lower-case and plain PKGFLX bindtypes fail. The debug line follows the bindtype even
// when the file is missing. At a non-zero address the bindtype is ignored and only the file's
// existence decides.
TEST_F(FlexRecords, PackageFlexValidityTable) {
    struct Case {
        int64_t burnaddr;
        const char* bindtype;
        bool fileExists;
        int valid;
        bool debugLine;
    };
    const Case cases[] = {
        {0, "PKGFLXEF01", true, 1, true},  {0, "PKGFLXEF", true, 1, true},  {0, "pkgflxef01", true, 0, false},
        {0, "PKGFLX", true, 0, false},     {0, "", true, 0, false},         {0, "PKGFLXEF01", false, 0, true},
        {0x1000, "", true, 1, false},      {0x1000, "anything", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bindtype) + "@" + std::to_string(c.burnaddr));
        TPkgFlximg p;
        p.burnaddr = c.burnaddr;
        p.bindtype = c.bindtype;
        p.filepath = c.fileExists ? existing() : missing();
        TestSupport::LogCapture cap;
        EXPECT_EQ(p.valid(), c.valid);
        EXPECT_EQ(cap.Count("PKGFLXEF burnaddr 0"), c.debugLine ? 1 : 0);
    }
}

} // namespace
} // namespace SetupArgs
