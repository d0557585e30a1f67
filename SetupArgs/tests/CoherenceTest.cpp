// The coherence rules of the bootloader switches.
#include "LoadTestSupport.h"
#include "prodsel/ProdSel.h"

namespace {

using namespace cfgload_test;

// Each case runs BaseIniCoherentChk and compares both the result (2 on any failure, else 0) and
// the error lines in order. bootloader2_support must be exactly 1 when, and only when, a [bootld2]
// section exists; 2 with the section is corrupt. forbid_burn_imgbl1 = 1 requires blloadskip = 1,
// and an absent blloadskip counts as 0. forbid_burn_imgbl1 = 2 passes. "0x1", "on" and "yes" fail
// the read itself.
TEST(Coherence, RulesAndTheirLines) {
    struct Case {
        const char* doc;
        int result;
        std::vector<std::string> errors;
    };
    const std::string b2 = "BaseIniCoherentChk Bootld2CoherentChk fail";
    const std::string f1 = "BaseIniCoherentChk ForbidBl1CoherentChk fail";
    const std::string f1Line = "ForbidBl1CoherentChk , (forbid_burn_imgbl1==1) and (blloadskip==0) corrupt";
    // Builds the corrupt line from the two values read. For example, a lone [bootld2] section
    // gives corrupt(0, 1).
    const auto corrupt = [](int support, int exist) {
        return SharedDefs::StrFormat(
            "Bootld2CoherentChk , (bootloader2_support==%d) and (bootld2_section_exist==%d) corrupt", support, exist);
    };
    const Case cases[] = {
        {"[x]\n", 0, {}},
        {"[bootld2]\n", 2, {corrupt(0, 1), b2}},
        {"[control]\nbootloader2_support = 1\n", 2, {corrupt(1, 0), b2}},
        {"[control]\nbootloader2_support = 1\n[bootld2]\n", 0, {}},
        {"[control]\nbootloader2_support = 2\n[bootld2]\n", 2, {corrupt(2, 1), b2}},
        // The first rule failing keeps the second from running.
        {"[control]\nbootloader2_support = 0x1\nforbid_burn_imgbl1 = 1\n", 2,
         {"Bootld2CoherentChk get bootloader2_support except", b2}},
        {"[control]\nforbid_burn_imgbl1 = 1\n", 2, {f1Line, f1}},
        {"[control]\nforbid_burn_imgbl1 = 1\n[bootloader]\nblloadskip = 0\n", 2, {f1Line, f1}},
        {"[control]\nforbid_burn_imgbl1 = 1\n[bootloader]\nblloadskip = 1\n", 0, {}},
        {"[control]\nforbid_burn_imgbl1 = 2\n[bootloader]\nblloadskip = 0\n", 0, {}},
        {"[control]\nforbid_burn_imgbl1 = on\n", 2, {"ForbidBl1CoherentChk get forbid_burn_imgbl1 except", f1}},
        {"[control]\nforbid_burn_imgbl1 = 1\n[bootloader]\nblloadskip = yes\n", 2,
         {"ForbidBl1CoherentChk get blloadskip except", f1}},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each case's error lines are compared alone.
        ParaCapture lines;
        EXPECT_EQ(SetupArgs::BaseIniCoherentChk(Conf(c.doc)), c.result) << c.doc;
        EXPECT_EQ(lines.Error(), c.errors) << c.doc;
    }
}

} // namespace
