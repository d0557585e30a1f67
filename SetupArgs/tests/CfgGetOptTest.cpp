/*
 * Checks how CfgGetOpt and its typed wrappers turn the stored text of one key into a value for
 * each datatype. It covers which failures give back the caller's default with a warning, and which
 * throw CfgRefusedError under each CfgOnBad rule. Each case builds the one-key document "[s] k =
 * ..." and captures log lines with LogCapture, so the exact wording of warnings and errors is
 * checked along with the value. Further tests cover values beyond 32 bits under the Warn, Refuse,
 * Wrap and Clamp rules. They also cover exact section names, case-blind key names, defaults
 * returned as passed, and %(name)s references expanded before conversion.
 */
#include "CfgGetOpt.h"

#include <gtest/gtest.h>

#include <optional>

#include "TestSupport/Logging.h"

namespace SetupArgs {
namespace {

// No stored text in the conversion table reads as 777, so a numeric result equal to kDefault can
// only mean the read failed.
constexpr int64_t kDefault = 777;

// The stored text passes through the same reading as a file, reference expansion included, so
// "50%% off" reaches the conversion as "50% off".
IniFile OneValue(const std::string& stored) {
    IniFile ini;
    ini.ReadString("[s]\nk = " + stored + "\n");
    return ini;
}

struct Case {
    const char* stored;
    const char* datatype;
    // For string cases the failure default is "dflt", for all others kDefault; which one applies
    // follows from the type held by expected.
    CfgValue expected; // the default (kDefault or "dflt") when the read fails
};

// The rows show which spellings each datatype accepts. hex takes digits with or without 0x or 0X.
// int takes only plain decimal, leading zeros allowed ("0012" reads 12). bool takes numbers, and
// any value other than 1 reads as 0. An empty value fails for every type except str. Datatype
// names are case-sensitive, so "INT" and "Hex" read the text as a string.
TEST(CfgGetOpt, ConversionTable) {
    const CfgValue fails = kDefault;
    const Case cases[] = {
        {"0x400000", "hex", int64_t{0x400000}},
        {"400000", "hex", int64_t{0x400000}},
        {"0X400000", "hex", int64_t{0x400000}},
        {"+0xff", "hex", int64_t{0xFF}},
        {"0xFFFFFFFF", "hex", int64_t{0xFFFFFFFF}},
        {"-0", "int", int64_t{0}},
        {"4294967295", "int", int64_t{0xFFFFFFFF}},
        {"0x", "hex", fails},
        {"0xg1", "hex", fails},
        {"0x10", "int", fails},
        {"0012", "int", int64_t{12}},
        {"1.0", "int", fails},
        {"1 2", "int", fails},
        {"1", "bool", int64_t{1}},
        {"+1", "bool", int64_t{1}},
        {"01", "bool", int64_t{1}},
        {"0", "bool", int64_t{0}},
        {"2", "bool", int64_t{0}},
        {"-1", "bool", int64_t{0}},
        {"4294967295", "bool", int64_t{0}},
        {"true", "bool", fails},
        {"yes", "bool", fails},
        {"1.0", "bool", fails},
        {"1.5", "float", 1.5},
        {"-2e3", "float", -2000.0},
        {"abc", "float", fails},
        {"0x10", "float", fails},
        {"", "int", fails},
        {"", "hex", fails},
        {"", "bool", fails},
        {"", "float", fails},
        {"50% off", "int", fails},
        {"50% off", "str", std::string("dflt")},
        {"50%% off", "str", std::string("50% off")},
        {"", "str", std::string("")},
        {"0x10", "INT", std::string("0x10")},
        {"0x10", "Hex", std::string("0x10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " as " + c.datatype);
        const IniFile ini = OneValue(c.stored);
        // The default passed matches the case's kind, so a failed read yields exactly the expected
        // value in the table.
        const bool textKind = std::holds_alternative<std::string>(c.expected);
        const CfgValue dflt = textKind ? CfgValue(std::string("dflt")) : CfgValue(kDefault);
        TestSupport::LogCapture cap;
        const CfgValue got = CfgGetOpt(ini, "s", "k", dflt, c.datatype);
        EXPECT_EQ(got, c.expected);
        // A present value that cannot be read is no absent key: a warning
        // naming key, text and the default used, never the absent-key line.
        // A switch that is neither 0 nor 1 reads as 0 and says so.
        const bool failed = got == dflt;
        const bool notSwitch =
            std::string(c.datatype) == "bool" && got == CfgValue(int64_t{0}) && std::string(c.stored) != "0";
        // The tail of the warning differs by case: "dflt" for strings, the not-0-or-1 wording for
        // such switches, and 777 for other numeric failures.
        const std::string used = textKind ? "\"dflt\" used instead" : notSwitch ? "is not 0 or 1; 0 used instead"
                                                                                : "777 used instead";
        const auto warnings = cap.At(Journal::Level::Warning);
        // Exactly one warning when the read failed or the switch was out of range, and none for a
        // clean read.
        EXPECT_EQ(warnings.size(), failed || notSwitch ? 1u : 0u);
        if ((failed || notSwitch) && !warnings.empty()) {
            EXPECT_NE(warnings[0].find(std::string("config section[s] option[k] value \"") + c.stored + "\""),
                      std::string::npos)
                << warnings[0];
            EXPECT_NE(warnings[0].find(used), std::string::npos) << warnings[0];
        }
        // "CfgGetOpt except" is the absent-key line, which a present key, readable or not, must
        // never produce.
        EXPECT_FALSE(cap.Contains("CfgGetOpt except"));
    }
}

// Under Warn and Refuse alike, a value outside 0 to 0xFFFFFFFF throws, negative ones included.
// Each of the two calls logs the "does not fit 32 bits" line, hence a count of 2.
TEST(CfgGetOpt, ValuesA32BitFieldCannotHoldAreRefusedNotCutUnlessAClampFollows) {
    const struct {
        const char* stored;
        const char* datatype;
    } cases[] = {
        {"-0x1", "hex"},
        {"0x123456789", "hex"},
        {"0x10000000000000000", "hex"}, // 2^64 would wrap to 0
        {"-1", "int"},
        {"4294967296", "int"},
        {"99999999999999999999999", "int"},
        {"-99999999999999999999999", "int"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " as " + c.datatype);
        const IniFile ini = OneValue(c.stored);
        TestSupport::LogCapture cap;
        for (const CfgOnBad rule : {CfgOnBad::Warn, CfgOnBad::Refuse})
            EXPECT_THROW(CfgGetOpt(ini, "s", "k", kDefault, c.datatype, rule), CfgRefusedError);
        EXPECT_EQ(cap.Count(std::string("invalid config, section[s] option[k] value ") + c.stored +
                            " does not fit 32 bits"),
                  2);
    }
    // A switch wider than 32 bits is refused too, whatever its sign.
    for (const char* stored : {"4294967297", "18446744073709551617", "-4294967296"}) {
        SCOPED_TRACE(std::string(stored) + " as bool");
        TestSupport::LogCapture cap;
        for (const CfgOnBad rule : {CfgOnBad::Warn, CfgOnBad::Refuse})
            EXPECT_THROW(CfgGetBool(OneValue(stored), "s", "k", kDefault, rule), CfgRefusedError);
        EXPECT_EQ(cap.Count(std::string("invalid config, section[s] option[k] value ") + stored +
                            " does not fit 32 bits"),
                  2);
    }
}

// A key whose negative values the load takes as their 32-bit image reads
// -2^31 to -1 that way; a key the load clamps from above also reads a value
// beyond 32 bits, after a warning, as 0xFFFFFFFF for its clamp. Anything
// wider is refused where no clamp follows.
TEST(CfgGetOpt, NegativeAndWideValuesWhereTheLoadTakesOrClampsThem) {
    const struct {
        const char* stored;
        const char* datatype;
        // wrap is the result under Wrap, or nullopt where Wrap must throw. clamp is the result
        // under Clamp. clampWarns says whether Clamp logs the does-not-fit line.
        std::optional<int64_t> wrap;  // none: refused
        int64_t clamp;
        bool clampWarns;
    } cases[] = {
        {"-1", "int", 0xFFFFFFFF, 0xFFFFFFFF, false},
        {"-2147483648", "int", 0x80000000, 0x80000000, false},
        {"-0x10", "hex", 0xFFFFFFF0, 0xFFFFFFF0, false},
        {"7", "int", 7, 7, false},
        {"-2147483649", "int", std::nullopt, 0xFFFFFFFF, true},
        {"4294967297", "int", std::nullopt, 0xFFFFFFFF, true},
        {"18446744073709551617", "int", std::nullopt, 0xFFFFFFFF, true},
        {"0x123456789", "hex", std::nullopt, 0xFFFFFFFF, true},
        {"0x10000000000000001", "hex", std::nullopt, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const IniFile ini = OneValue(c.stored);
        if (c.wrap) {
            EXPECT_EQ(CfgGetOpt(ini, "s", "k", kDefault, c.datatype, CfgOnBad::Wrap), CfgValue(*c.wrap));
        } else {
            EXPECT_THROW(CfgGetOpt(ini, "s", "k", kDefault, c.datatype, CfgOnBad::Wrap), CfgRefusedError);
        }
        TestSupport::LogCapture cap;
        EXPECT_EQ(CfgGetOpt(ini, "s", "k", kDefault, c.datatype, CfgOnBad::Clamp), CfgValue(c.clamp));
        // Only values beyond 32 bits produce the clamp warning. The in-range negatives in the
        // first four rows read through Clamp silently.
        EXPECT_EQ(cap.Contains(std::string("config section[s] option[k] value \"") + c.stored +
                               "\" does not fit 32 bits; read as 4294967295, which the key's range then limits"),
                  c.clampWarns)
            << cap.Text();
    }
}

// Where a board or a file is at stake a present value that cannot be read
// fails the read with a line naming section, key and text; an absent key
// still gives the default.
TEST(CfgGetOpt, UnreadableValuesAreRefusedWhereTheRuleSaysSo) {
    // Under Refuse, an unreadable present value throws with exactly one error line naming section,
    // key and text. An empty hex value counts as unreadable, not absent. A lone % in a str value
    // cannot be read.
    const struct {
        const char* stored;
        const char* datatype;
        const char* line;
    } cases[] = {
        {"0x82000O", "hex", "invalid config, section[s] option[k] value \"0x82000O\" is not a hexadecimal number"},
        {"", "hex", "invalid config, section[s] option[k] value \"\" is not a hexadecimal number"},
        {"12a", "int", "invalid config, section[s] option[k] value \"12a\" is not a decimal integer"},
        {"img_100%.bin", "str", "invalid config, section[s] option[k] value \"img_100%.bin\" cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TestSupport::LogCapture cap;
        EXPECT_THROW(CfgGetOpt(OneValue(c.stored), "s", "k", kDefault, c.datatype, CfgOnBad::Refuse),
                     CfgRefusedError);
        EXPECT_EQ(cap.At(Journal::Level::Error).size(), 1u);
        EXPECT_TRUE(cap.Contains(c.line)) << cap.Text();
    }
    TestSupport::LogCapture cap;
    // An absent key under Refuse still returns the default 5 and logs the absent-key line, with no
    // warning.
    EXPECT_EQ(CfgGetHex(OneValue("1"), "s", "absent", 5, CfgOnBad::Refuse), 5);
    EXPECT_TRUE(cap.Contains("CfgGetOpt except:section[s] and option[absent]"));
    EXPECT_TRUE(cap.At(Journal::Level::Warning).empty());
}

TEST(CfgGetOpt, LookupRules) {
    IniFile ini;
    ini.ReadString("[Storage]\nAP_FLASH_SIZE = 0x200000\n");
    // Key names match regardless of case: AP_FLASH_SIZE is found as ap_flash_size.
    EXPECT_EQ(CfgGetHex(ini, "Storage", "ap_flash_size", 0), 0x200000);

    // Section names are exact; an absent section and an absent key both give
    // the default and one line naming both.
    for (const auto& [section, option] : {std::pair{"storage", "ap_flash_size"}, std::pair{"Storage", "nope"}}) {
        TestSupport::LogCapture cap;
        EXPECT_EQ(CfgGetHex(ini, section, option, 5), 5);
        EXPECT_TRUE(cap.Contains(std::string("CfgGetOpt except:section[") + section + "] and option[" + option + "]"));
    }
}

// Every failed or absent read returns the default untouched, including -1 for int and hex, a
// nullopt default and an empty CfgValue. CfgGetStr on the present text "oops" returns it, because
// any text reads as a string.
TEST(CfgGetOpt, DefaultComesBackAsPassed) {
    const IniFile ini = OneValue("oops");
    EXPECT_EQ(CfgGetInt(ini, "s", "k", -1), -1);
    EXPECT_EQ(CfgGetHex(ini, "s", "k", -1), -1);
    EXPECT_EQ(CfgGetNumOr(ini, "s", "k", std::nullopt, "hex"), std::nullopt);
    EXPECT_EQ(CfgGetNumOr(ini, "s", "absent", std::nullopt, "bool"), std::nullopt);
    EXPECT_EQ(CfgGetOpt(ini, "s", "k", CfgValue(), "int"), CfgValue());
    EXPECT_EQ(CfgGetStr(ini, "t", "k", "x"), "x");
    EXPECT_DOUBLE_EQ(CfgGetFloat(ini, "s", "k", 2.5), 2.5);
    EXPECT_EQ(CfgGetStr(ini, "s", "k", "x"), "oops");
}

TEST(CfgGetOpt, ReferencesAreExpandedBeforeConversion) {
    IniFile ini;
    ini.ReadString("[DEFAULT]\nbase = 0x10\n[s]\nk = %(base)s0\n");
    // "%(base)s0" takes base from DEFAULT and becomes "0x100" before hex conversion, giving 256.
    EXPECT_EQ(CfgGetHex(ini, "s", "k", 0), 0x100);
}

} // namespace
} // namespace SetupArgs
