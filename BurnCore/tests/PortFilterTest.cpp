// Truth tables of the port classifiers and the port filters.
#include <gtest/gtest.h>

#include "BurnCore/PortFilter.h"
#include "SharedDefs/TransPara.h"

using namespace BurnCore;

namespace {

// Hardware ids of the kinds a filter tells apart.
const std::string Rom = "USB VID:PID=6E2F:0001 SER=R1 LOCATION=1-2:1.0";
const std::string RomListed = "USB VID:PID=6E2F:0001 SER=B7";
const std::string OtherListed = "USB VID:PID=0403:6001 SER=B7";
const std::string Other = "USB VID:PID=0403:6001 SER=C9";
const std::string Native = "n/a";

TEST(PortClassify, RomUsbPortIdMustAppearExactly) {
    struct Row {
        std::string hwid;
        int embed;
    } rows[] = {
        {Rom, 1},
        {"VID:PID=6E2F:0001", 1},
        {"USB VID:PID=6e2f:0001 SER=R1", 0}, // case matters
        {"USB VID:PID=6E2F:0002 SER=R1", 0}, // other product
        {"USB VID:PID=6E2F 0001", 0},
        {Other, 0},
        {Native, 0},
        {"", 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsEmbedCom(r.hwid), r.embed) << r.hwid;
        EXPECT_EQ(IsExternCom(r.hwid), 1 - r.embed) << r.hwid;
    }
}

TEST(PortClassify, ExplicitTextsMatchAnywhereAndEmptyEntriesMatchNothing) {
    const ExplicitComList two = {"0403:6001 SER=B7", "SER=R1"};
    struct Row {
        ExplicitComList list;
        std::string hwid;
        int expected;
    } rows[] = {
        {two, OtherListed, 1}, {two, Rom, 1}, {two, Other, 0}, {two, "", 0},
        {{}, OtherListed, 0},  {{}, "", 0},
        // An empty entry would be found in any text; it is ignored.
        {{""}, Other, 0},      {{""}, "", 0}, {{"", "SER=C9"}, Other, 1}, {{"", "SER=C9"}, Rom, 0},
        {{"ser=b7"}, OtherListed, 0},
    };
    for (const auto& r : rows) {
        std::string list;
        for (const auto& e : r.list) list += "'" + e + "' ";
        EXPECT_EQ(IsExplicitCom(r.hwid, r.list), r.expected) << "[" << list << "] " << r.hwid;
    }
}

TEST(PortFilterFlags, FromTheParameterRecord) {
    auto list = [](ExplicitComList l) { return std::make_shared<ExplicitComList>(std::move(l)); };
    struct Row {
        PortFilterArgs args;
        int flags;
    } rows[] = {
        {{}, 0},
        {{1, 0, list({"a", "b"})}, 5},
        {{0, 1, nullptr}, 2},
        {{7, 1, list({"x"})}, 7},
        {{0, 0, list({})}, 0},
        {{0, 0, list({""})}, 0}, // only empty entries: nothing to select
        {{0, 0, list({"", "x"})}, 4},
        {{std::nullopt, 1, nullptr}, 2},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(GetComFilterFlags(rows[i].args), rows[i].flags) << "row " << i;
}

TEST(PortFilterFlags, ExplicitListIsTheRecordsOwnOrANewEmptyOne) {
    PortFilterArgs none;
    auto a = GetComFilterExpltList(none);
    auto b = GetComFilterExpltList(none);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->empty());
    EXPECT_NE(a, b);
    a->push_back("changed"); // a caller's change does not stick to the record
    EXPECT_TRUE(GetComFilterExpltList(none)->empty());

    PortFilterArgs with{0, 0, std::make_shared<ExplicitComList>(ExplicitComList{"x"})};
    EXPECT_EQ(GetComFilterExpltList(with), with.filter_explicitcom_list);
}

TEST(PortFilterCheck, TruthTableOverAllBitSets) {
    const ExplicitComList listed = {"SER=B7"};
    const std::string ports[] = {Rom, RomListed, OtherListed, Other, Native};
    // Expected match per bit set 0..7, for the ports in the order above.
    const int expected[8][5] = {
        {0, 0, 0, 0, 0}, // nothing selected
        {1, 1, 0, 0, 0}, // ROM USB ports
        {0, 0, 1, 1, 1}, // every other port
        {1, 1, 1, 1, 1},
        {0, 1, 1, 0, 0}, // listed texts
        {1, 1, 1, 0, 0},
        {0, 1, 1, 1, 1},
        {1, 1, 1, 1, 1},
    };
    for (int flags = 0; flags < 8; ++flags)
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(CheckComFiltered(ports[p], flags, listed), expected[flags][p])
                << "flags " << flags << " port " << ports[p];

    for (const auto& port : ports) {
        EXPECT_EQ(CheckComFiltered(port, 4, {}), 0) << port;
        EXPECT_EQ(CheckComFiltered(port, 4, {""}), 0) << port;
    }
}

TEST(PortFilterCheck, CustomUsbIdsDecideWhatIsARomUsbPort) {
    const std::string ports[] = {Rom, OtherListed, Other, Native, ""};
    ComFilterInfoClass info;

    // No ROM USB ids: no port is one, so bit 1 matches nothing, bit 2 all.
    for (const auto& port : ports) {
        EXPECT_EQ(ChkComCustFiltered(port, 1, info), 0) << port;
        EXPECT_EQ(ChkComCustFiltered(port, 2, info), 1) << port;
    }

    // The fixed id as the only record: the same answers as CheckComFiltered.
    info.GetEmbUsbHwidList().push_back({"6E2F", "0001"});
    for (int flags : {1, 2, 3})
        for (const auto& port : ports)
            EXPECT_EQ(ChkComCustFiltered(port, flags, info), CheckComFiltered(port, flags, {}))
                << "flags " << flags << " port " << port;

    // A further id widens the ROM USB kind; a lower-case vendor text matches nothing.
    info.GetEmbUsbHwidList().push_back({"0403", "6001"});
    EXPECT_EQ(ChkComCustFiltered(Other, 1, info), 1);
    EXPECT_EQ(ChkComCustFiltered(Other, 2, info), 0);
    EXPECT_EQ(CheckEmbHwidListFiltered(Rom, {{"6e2f", "0001"}}), 0);
    EXPECT_EQ(CheckEmbHwidListFiltered(Rom, {}), 0);
    EXPECT_EQ(CheckEmbHwidListFiltered(Rom, {{"0403", "6001"}, {"6E2F", "0001"}}), 1);

    // Bit 4 reads the record's explicit list, ignoring empty entries.
    info.GetFilterExplictComList() = {"", "SER=B7"};
    EXPECT_EQ(ChkComCustFiltered(OtherListed, 4, info), 1);
    EXPECT_EQ(ChkComCustFiltered(Rom, 4, info), 0);
    EXPECT_EQ(ChkComCustFiltered(Other, 0, info), 0);
}

// The loaded configuration's USB ids are the very entries the check takes.
TEST(PortFilterCheck, ConfiguredUsbIdsFeedTheCheck) {
    SharedDefs::TransParaClass tree;
    auto& ids = *tree.GetTrSubAPara().embedusb_hwid_list;
    ids.emplace_back("0403", "6001");
    EXPECT_EQ(CheckEmbHwidListFiltered(Other, tree.GetTrSubAPara().GetEmbUsbHwidList()), 1);
    EXPECT_EQ(CheckEmbHwidListFiltered(Rom, tree.GetTrSubAPara().GetEmbUsbHwidList()), 0);

    ComFilterInfoClass info;
    info.GetEmbUsbHwidList() = ids;
    EXPECT_EQ(ChkComCustFiltered(Other, 1, info), 1);
}

TEST(PortFilterInfo, FlagsFollowTheFieldsAndResetClearsThem) {
    ComFilterInfoClass info;
    EXPECT_EQ(info.GetComFilterFlags(), 0);
    info.filter_embedusb = 1;
    EXPECT_EQ(info.GetComFilterFlags(), 1);
    info.filter_externcom = 1;
    info.GetFilterExplictComList().push_back("");
    EXPECT_EQ(info.GetComFilterFlags(), 3);
    info.GetFilterExplictComList().push_back("SER=B7");
    EXPECT_EQ(info.GetComFilterFlags(), 7);
    EXPECT_EQ(info.filter_explicitcom_list.size(), 2u); // the getters hand out the fields

    info.GetEmbUsbHwidList().push_back({"6E2F", "0001"});
    info.reset();
    EXPECT_EQ(info.GetComFilterFlags(), 0);
    EXPECT_TRUE(info.embedusb_hwid_list.empty());
    EXPECT_TRUE(info.filter_explicitcom_list.empty());
}

} // namespace
