// The attribute dump finds a record's attribute by identity, not by value.
#include "OtpBuilder/AttrDump.h"

#include "BuilderFixture.h"

using namespace OtpBuilder;
using namespace BuilderTest;
using Journal::Level;

namespace {

class AttrDumpTest : public BuilderFixture {};

} // namespace

// Both fields hold 7, so only a match by address can tell them apart. The dump is expected to
// write 17 lines: 15 that list fields with the address, starting with "list->trim_ldo_io33", then
// one naming the match and one showing its value.
TEST_F(AttrDumpTest, NamesAreFoundByIdentity) {
    OtpAccess::HwTrimClass trim("EFuse");
    trim.trim_ldo_dig11 = 7;
    trim.trim_rf_bg = 7; // equal value, other object
    // The id in the expected lines is the field's address printed as an integer.
    const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(&trim.trim_rf_bg));
    print_objvar_byname(trim.trim_rf_bg, trim);
    const auto lines = Lines(Level::Info);
    ASSERT_EQ(lines.size(), 15u + 2u) << capture.Text();
    EXPECT_EQ(lines[0], "list->trim_ldo_io33, " + id);
    EXPECT_EQ(lines[15], "trim_rf_bg ,id= " + id);
    EXPECT_EQ(lines[16], "trim_rf_bg=7");

    capture.clear();
    OtpAccess::LPCEFuseRWCell image("EFuse");
    image.UpdateIndent(1);
    print_objvar_byname(image.aHWPlatSpare, image);
    EXPECT_TRUE(Has("    aHWPlatSpare=b'\\x00\\x00\\x00\\x00\\x00'", Level::Info)) << capture.Text();

    capture.clear();
    // A variable outside trim has no entry in its table, even though its value equals both fields.
    const OtpAccess::FieldInt stranger = 7;
    print_objvar_byname(stranger, trim);
    EXPECT_EQ(Lines(Level::Info).back(), "print_objvar failed");

    capture.clear();
    // An empty table gives nullopt without writing any log line. When two names share one address,
    // the one listed first is returned.
    EXPECT_EQ(namestr(&stranger, {}), std::nullopt);
    EXPECT_TRUE(capture.lines().empty());
    const NameTable twice = {{"first", &stranger}, {"second", &stranger}};
    EXPECT_EQ(namestr(&stranger, twice), "first");
}
