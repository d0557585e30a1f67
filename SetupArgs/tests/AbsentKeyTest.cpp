// The text that says a key is absent, with the name that stands in its
// place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/IniFile.h"

namespace {

// Each case loads its text and asks DescribeAbsentKey for [bootloader] blpath in c.ini. The text
// says what is absent and what stands nearby; the hint says what to write or rename. A section
// name in another case counts as a typo. headpath, a key the tool reads, is never offered as a
// typo for blpath. A key written with no value is reported as empty, not absent.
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
        {"section in another case", "[Bootloader]\nblpath = bl.bin\n",
         "c.ini has no [bootloader] ([Bootloader] stands there: a typo?)", "rename [Bootloader] to [bootloader]"},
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
    // SCOPED_TRACE puts the case name on every failed expectation inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupArgs::IniFile conf;
        // Each case reads into a fresh IniFile, so no section from one case leaks into the next.
        conf.ReadString(c.text);
        const SetupArgs::AbsentKey absent = SetupArgs::DescribeAbsentKey(&conf, "c.ini", "bootloader", "blpath");
        EXPECT_EQ(absent.text, c.says);
        EXPECT_EQ(absent.hint, c.hint);
    }
    // With no document at all, only the plain absent-key text comes back, with no guess at what
    // stands there.
    EXPECT_EQ(SetupArgs::DescribeAbsentKey(nullptr, "c.ini", "bootloader", "blpath").text,
              "[bootloader] has no blpath")
        << "nothing loaded";
}

// A key whose default a later check refuses: the key standing in its place,
// only where every key the tool reads in that section is known.
TEST(AbsentKey, NamesTheKeyStandingWhereADefaultWasTaken) {
    // says and hint are nullopt where NearKeyStanding must return nothing. That happens when the
    // key is present, or when the section is absent in exact case. It happens when the section is
    // not one whose keys are all known, such as [config] or a flex section past flexfile19. It
    // also happens when the only nearby keys are ones the tool reads, such as filepath1 or
    // old_package_defined_product.
    const struct {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        std::optional<std::string> says, hint;
    } cases[] = {
        {"a letter left out", "[system]\nsyspath = s.bin\nburnadr = 0x840000\n", "system", "burnaddr",
         "burnadr stands there: a typo?", "rename burnadr to burnaddr under [system]"},
        {"a package key", "[package_info]\npkgflag = 1\npkg_extract_ex = x\n", "package_info", "pkg_extract_exe",
         "pkg_extract_ex stands there: a typo?", "rename pkg_extract_ex to pkg_extract_exe under [package_info]"},
        {"a flex section's key", "[flexfile0]\nfilepath = f.bin\nburnadr = 0x880000\n", "flexfile0", "burnaddr",
         "burnadr stands there: a typo?", "rename burnadr to burnaddr under [flexfile0]"},
        {"the last flex section's key", "[flexfile19]\nfilepath = f.bin\nburnaddrr = 0x880000\n", "flexfile19",
         "burnaddr", "burnaddrr stands there: a typo?", "rename burnaddrr to burnaddr under [flexfile19]"},
        // A chip-id choice's second file is meant as written, never as a slip for the first.
        {"only keys a flex section reads stand there", "[flexfile1]\nfilepath1 = b.bin\nindex1_chipid = 2\n",
         "flexfile1", "filepath", std::nullopt, std::nullopt},
        {"a flex section's file key", "[flexfile1]\nfilepth = b.bin\n", "flexfile1", "filepath",
         "filepth stands there: a typo?", "rename filepth to filepath under [flexfile1]"},
        {"a section past the flex sections the tool reads", "[flexfile20]\nburnadr = 0\n", "flexfile20", "burnaddr",
         std::nullopt, std::nullopt},
        {"the key is there", "[system]\nburnaddr = 0\nburnadr = 0x840000\n", "system", "burnaddr", std::nullopt,
         std::nullopt},
        {"only keys the tool reads stand there", "[system]\nsyspath = s.bin\n", "system", "burnaddr", std::nullopt,
         std::nullopt},
        {"a product key the tool reads", "[package_info]\nold_package_defined_product = p\n", "package_info",
         "old_package_defined_produc", std::nullopt, std::nullopt},
        {"a section whose keys are not all known here", "[config]\nlinenm = 1\n", "config", "linenum",
         std::nullopt, std::nullopt},
        {"no such section", "[System]\nburnadr = 0\n", "system", "burnaddr", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupArgs::IniFile conf;
        conf.ReadString(c.text);
        // near is optional. Mapping it through std::optional lets an empty result match an
        // expected nullopt without dereferencing it.
        const auto near = SetupArgs::NearKeyStanding(&conf, c.section, c.key);
        EXPECT_EQ(near ? std::optional(near->text) : std::nullopt, c.says);
        EXPECT_EQ(near ? std::optional(near->hint) : std::nullopt, c.hint);
    }
}

} // namespace
