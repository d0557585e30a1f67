// The near-name rule: which name standing in the text is offered as a slip
// for the one the tool needs, and the text that says a key is absent.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/IniFile.h"

namespace {

using SetupArgs::NearName;

TEST(NearName, OffersASlipOfTheKeyboardOnly) {
    const std::vector<std::string> known{"headpath", "burnaddr", "bootld2"};
    const struct {
        const char* name;
        const char* wanted;
        std::vector<std::string> present;
        std::optional<std::string> offered;
    } cases[] = {
        {"a letter left out", "blpath", {"burnaddr", "blpth"}, "blpth"},
        {"a letter too many", "syspath", {"sysspath"}, "sysspath"},
        {"two letters swapped, one edit", "bootloader", {"bootlaoder"}, "bootlaoder"},
        {"letter case only", "bootloader", {"Bootloader"}, "Bootloader"},
        {"two edits in a long name", "cp_syspath", {"cp_sypth"}, "cp_sypth"},
        {"two edits in a short name are another name", "blpath", {"bpth"}, std::nullopt},
        {"three edits", "bootloader", {"bootldr"}, std::nullopt},
        {"a name the tool reads is meant as written", "bootloader", {"bootld2"}, std::nullopt},
        {"a known name, whatever its case", "blpath", {"HEADPATH", "headpth"}, std::nullopt},
        {"the nearest wins", "syspath", {"sspth", "syspth"}, "syspth"},
        {"the first of equally near ones", "syspath", {"sypath", "sspath"}, "sypath"},
        {"the name itself is no slip", "blpath", {"blpath"}, std::nullopt},
        {"nothing stands there", "blpath", {}, std::nullopt},
        {"very short names take no slack", "abc", {"abd"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NearName(c.wanted, c.present, known), c.offered);
    }
}

TEST(AbsentKey, SaysWhatStandsInTheKeysPlace) {
    const struct {
        const char* name;
        const char* text;
        std::string says, hint;
    } cases[] = {
        {"mistyped key", "[bootloader]\nblpth = bl.bin\n", "[bootloader] has no blpath (blpth stands there: a typo?)",
         "rename blpth to blpath under [bootloader]"},
        {"mistyped section", "[bootlaoder]\nblpath = bl.bin\n",
         "c.ini has no [bootloader] ([bootlaoder] stands there: a typo?)", "rename [bootlaoder] to [bootloader]"},
        {"key absent", "[bootloader]\nburnaddr = 0x800000\n", "[bootloader] has no blpath",
         "write blpath = <the image file> under [bootloader] in c.ini"},
        {"a key the tool reads is not offered", "[bootloader]\nheadpath = h.bin\n", "[bootloader] has no blpath",
         "write blpath = <the image file> under [bootloader] in c.ini"},
        {"section absent", "[system]\nsyspath = s.bin\n", "c.ini has no [bootloader]",
         "write blpath = <the image file> under [bootloader] in c.ini"},
        {"key given empty", "[bootloader]\nblpath =\n", "[bootloader] blpath is empty",
         "give [bootloader] blpath the path of the image file"},
        {"no section at all", "; only a comment\n", "c.ini holds no section, so no [bootloader] blpath",
         "check that c.ini is the configuration meant (it is empty), then write blpath = <the image file> under "
         "[bootloader] in c.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupArgs::IniFile conf;
        conf.ReadString(c.text);
        const SetupArgs::AbsentKey absent = SetupArgs::DescribeAbsentKey(&conf, "c.ini", "bootloader", "blpath");
        EXPECT_EQ(absent.text, c.says);
        EXPECT_EQ(absent.hint, c.hint);
    }
    EXPECT_EQ(SetupArgs::DescribeAbsentKey(nullptr, "c.ini", "bootloader", "blpath").text,
              "[bootloader] has no blpath")
        << "nothing loaded";
}

} // namespace
