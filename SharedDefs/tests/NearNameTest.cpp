// The near-name rule: which name standing in a text is offered as a slip
// for the one the tool needs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SharedDefs/NearName.h"

namespace {

using SharedDefs::NearName;

// Each row names the case it shows, and together they set the budget: one edit, a swap of two
// neighbouring letters or a change of letter case is offered; two edits pass in the ten-letter
// cp_syspath but not in the six-letter blpath; three never pass; a three-letter name takes no edit
// at all; and a name of a million letters is never offered.
TEST(NearName, OffersASlipOfTheKeyboardOnly) {
    // A present name found in this list is taken as meant and never offered, which is why burnadd
    // is offered below ahead of burnaddr.
    const std::vector<std::string> known{"headpath", "burnaddr", "bootld2", "bootloader"};
    const struct {
        const char* name;
        const char* wanted;
        std::vector<std::string> present;
        std::optional<std::string> offered;
    } cases[] = {
        {"a letter left out", "blpath", {"burnaddr", "blpth"}, "blpth"},
        {"a letter too many", "syspath", {"sysspath"}, "sysspath"},
        {"two letters swapped, one edit", "bootloader", {"bootlaoder"}, "bootlaoder"},
        {"letter case only: not the name the tool reads", "bootloader", {"Bootloader"}, "Bootloader"},
        {"two edits in a long name", "cp_syspath", {"cp_sypth"}, "cp_sypth"},
        {"two edits in a short name are another name", "blpath", {"bpth"}, std::nullopt},
        {"three edits", "bootloader", {"bootldr"}, std::nullopt},
        {"a name the tool reads is meant as written", "bootloader", {"bootld2"}, std::nullopt},
        {"a known name nearer than the slip", "burnadr", {"burnaddr", "burnadd"}, "burnadd"},
        {"the nearest wins", "syspath", {"sspth", "syspth"}, "syspth"},
        {"the first of equally near ones", "syspath", {"sypath", "sspath"}, "sypath"},
        {"the name itself is no slip", "blpath", {"blpath"}, std::nullopt},
        {"nothing stands there", "blpath", {}, std::nullopt},
        {"very short names take no slack", "abc", {"abd"}, std::nullopt},
        {"a very long name is no slip", "burnaddr", {std::string(1 << 20, 'b')}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When two present names are equally near, the one earlier in present wins, as the sypath
        // row shows.
        EXPECT_EQ(NearName(c.wanted, c.present, known), c.offered);
    }
}

} // namespace
