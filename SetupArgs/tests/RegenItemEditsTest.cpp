// Item edits that report whether the document changed.
#include "LoadTestSupport.h"
#include "regen/ItemEdits.h"

namespace {

using namespace cfgload_test;
using SetupArgs::IniFile;

TEST(RegenItemEdits, TestAndSetReportsExactlyTheChanges) {
    struct Case {
        const char* doc;
        const char* section;
        const char* key;
        const char* value;
        int result;
        const char* line; // the info line, "" for none
        const char* written;
    };
    // Lines that no edit touched are written as they were read.
    const Case cases[] = {
        {"[a]\nk = v\n", "a", "k", "v", 0, "", "[a]\nk = v\n"},
        {"[a]\nk = v\n", "a", "K", "V", 1, "RegenItemTestAndSetVal, a[K] 'v' to 'V'", "[a]\nk = V\n"},
        {"[a]\nk = v\n", "a", "New", "x", 1, "RegenItemTestAndSetVal, a[New] = x, key added", "[a]\nk = v\nnew = x\n"},
        {"[a]\nk = v\n", "b", "k", "1", 1, "RegenItemTestAndSetVal, b[k] = 1, sec and key added",
         "[a]\nk = v\n\n[b]\nk = 1\n\n"},
        // A stored "%" is written doubled, so the file reads back the same value.
        {"[a]\nk = 50%%\n", "a", "k", "50%", 0, "", "[a]\nk = 50%%\n"},
        {"[a]\nk = v\n", "a", "k", "5%", 1, "RegenItemTestAndSetVal, a[k] 'v' to '5%'", "[a]\nk = 5%%\n"},
        // Blanks at the ends are not stored, so they are no change either.
        {"[a]\nk = v\n", "a", "k", " v\t", 0, "", "[a]\nk = v\n"},
        {"[a]\nk = v\n", "a", "k", " w ", 1, "RegenItemTestAndSetVal, a[k] 'v' to ' w '", "[a]\nk = w\n"},
    };
    for (const Case& c : cases) {
        ParaLines lines;
        IniFile cf = Conf(c.doc);
        EXPECT_EQ(SetupArgs::RegenItemTestAndSetVal(cf, c.section, c.key, c.value), c.result) << c.key;
        EXPECT_EQ(cf.WriteString(), c.written) << c.key;
        const auto info = lines.Info();
        if (*c.line) EXPECT_EQ(info, std::vector<std::string>{c.line});
        else EXPECT_TRUE(info.empty()) << info.front();
    }
}

TEST(RegenItemEdits, MissAndRegenedStateTests) {
    const IniFile cf = Conf("[a]\nempty =\n[package_info]\npkg_inicfg_regened_state = initial_no_change\n");
    EXPECT_EQ(SetupArgs::RegenItemTestMiss(cf, "a", "EMPTY"), 0);
    EXPECT_EQ(SetupArgs::RegenItemTestMiss(cf, "a", "k"), 1);
    EXPECT_EQ(SetupArgs::RegenItemTestMiss(cf, "b", "k"), 1);

    const std::pair<const char*, int> states[] = {
        {"", 0}, // no item at all
        {"pkg_inicfg_regened_state = initial_no_change\n", 0},
        {"pkg_inicfg_regened_state = forward_regened\n", 1},
        {"pkg_inicfg_regened_state = backward_restored\n", 1},
        {"pkg_inicfg_regened_state =\n", 1},
        {"pkg_inicfg_regened_state = Initial_No_Change\n", 1},
    };
    for (const auto& [item, want] : states) {
        const IniFile doc = Conf(std::string("[package_info]\n") + item);
        EXPECT_EQ(SetupArgs::RegenChkCfgRegened(SharedDefs::ParaArgs{}, doc), want) << item;
    }
    EXPECT_EQ(SetupArgs::RegenItemChkRegened(Conf("[x]\n"), "package_info", "pkg_inicfg_regened_state"), 0);
}

} // namespace
