// A line's download totals: which images a burn counts under the skip flags
// and the command, read from the registry's loaded record.
#include <gtest/gtest.h>

#include <functional>

#include "RegistryFakes.h"
#include "SharedDefs/ErrorCodes.h"

namespace PlinesTest {
namespace {

// A fixed amount added to an image's body size in each expected total. It is counted once for
// every image that is counted, so the two flex images add 2 * H.
constexpr std::int64_t H = 272;

class DldTotals : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        lists = std::make_shared<BurnCore::ImageLists>();
        // Body sizes 50 to 400. The agentboot image (50) appears in no expected total, so no burn
        // counts it.
        lists->imglist = {images.Make("agentboot", 50), images.Make("bootloader", 100), images.Make("system", 200),
                          images.Make("cp_system", 300), images.Make("bootld2", 400)};
        // The nullptr entry in the flex list counts nothing: flex = (H+10) + (H+20) = 2H+30.
        lists->fleximglist = {images.Make("flexA", 10), nullptr, images.Make("flexB", 20)};
        lists->pkgflximglist = {images.Make("pkgA", 30)};
    }
    std::shared_ptr<ParaArgs> Args(const std::function<void(ParaArgs&)>& edit) {
        auto a = std::make_shared<ParaArgs>();
        // The default list includes cp_flash. edit runs after it, so a case can narrow the list.
        a->opt_storage_list = "ap_flash,cp_flash";
        if (edit) edit(*a);
        return a;
    }

    Images images;
    std::shared_ptr<BurnCore::ImageLists> lists;
};

TEST_F(DldTotals, SkipFlagsAndTheCommandChooseTheImages) {
    // With H = 272, mainAll = 4H+1000 = 2088 and flex+pkg = 574+302 = 876, so the batch total for
    // plain "burn" is 2964.
    const std::int64_t bl = H + 100, sys = H + 200, cp = H + 300, bl2 = H + 400;
    const std::int64_t flex = 2 * H + 30, pkg = H + 30, mainAll = bl + sys + cp + bl2;
    struct Case {
        const char* name;
        std::function<void(ParaArgs&)> edit;
        const char* cmd;
        std::int64_t total, batch;
    } cases[] = {
        {"burn: main images only", nullptr, "burn", mainAll, mainAll + flex + pkg},
        {"burnone adds flex", nullptr, "burnone", mainAll + flex, mainAll + flex + pkg},
        {"other texts count as burn", nullptr, "BURNONE", mainAll, mainAll + flex + pkg},
        {"empty text", nullptr, "", mainAll, mainAll + flex + pkg},
        {"blskip 1", [](ParaArgs& a) { a.blskip = 1; }, "burn", mainAll - bl, mainAll - bl + flex + pkg},
        {"blskip 2 skips nothing", [](ParaArgs& a) { a.blskip = 2; }, "burn", mainAll, mainAll + flex + pkg},
        {"bl2skip", [](ParaArgs& a) { a.bl2skip = 1; }, "burn", mainAll - bl2, mainAll - bl2 + flex + pkg},
        {"sysskip", [](ParaArgs& a) { a.sysskip = 1; }, "burn", mainAll - sys, mainAll - sys + flex + pkg},
        {"cp_sysskip with CP flash", [](ParaArgs& a) { a.cp_sysskip = 1; }, "burn", mainAll - cp,
         mainAll - cp + flex + pkg},
        {"cp_sysskip without CP flash counts it", [](ParaArgs& a) { a.cp_sysskip = 1; a.opt_storage_list = "ap_flash"; },
         "burn", mainAll, mainAll + flex + pkg},
    };
    for (const auto& c : cases) {
        InstallLoaded(Args(c.edit), lists);
        auto& line = AsTest(pl->GetLineById(0));
        EXPECT_EQ(line.UpdateDldSnap(c.cmd), c.total) << c.name;
        EXPECT_EQ(pl->GetLineDldTotalSize(0), c.total) << c.name;
        EXPECT_EQ(pl->GetLineBatchDldTotalSize(0), c.batch) << c.name;
    }
}

TEST_F(DldTotals, AMissingBodyCountsNothingAndEmptyListsGiveZero) {
    // A size of -1 marks a missing body. That image counts nothing, not even H, so 3H+900 = 1716
    // covers system, cp_system and bootld2.
    lists->imglist[1] = images.Make("bootloader2x", -1); // a record whose body file is missing
    InstallLoaded(Args(nullptr), lists);
    auto& line = AsTest(pl->GetLineById(0));
    EXPECT_EQ(line.UpdateDldSnap("burn"), 3 * H + 900);

    InstallLoaded(Args(nullptr), std::make_shared<BurnCore::ImageLists>());
    // Empty lists give zero for both totals, and GetDldInfo succeeds with an empty size map.
    EXPECT_EQ(line.UpdateDldSnap("burnone"), 0);
    EXPECT_EQ(line.GetBatchTotalSize(), 0);
    SharedDefs::DldInfoClass rec;
    EXPECT_EQ(line.GetDldInfo(rec), 0);
    EXPECT_TRUE(rec.dld_size_dict.empty());
}

TEST_F(DldTotals, WithoutALoadedRecordOnlyTheCommandTotalDrops) {
    InstallLoaded(Args(nullptr), lists);
    auto& line = AsTest(pl->GetLineById(0));
    line.UpdateDldSnap("burn");
    const std::int64_t batch = line.GetBatchTotalSize();
    ASSERT_GT(batch, 0);
    // With no loaded record, the command total drops to 0, the batch total keeps its last value,
    // and an error is logged.
    BurnCore::ToolState::Instance().ResetForTests(); // no record at all
    EXPECT_EQ(line.UpdateDldSnap("burn"), 0);
    EXPECT_EQ(line.GetTotalSize(), 0);
    EXPECT_EQ(line.GetBatchTotalSize(), batch);
    EXPECT_TRUE(Logged(Journal::Level::Error, "[Thread0]    UpdateDLDSnap fail, config para not exist"));
}

TEST_F(DldTotals, AFailedLoadNeverBecomesTheRecordLinesRead) {
    InstallLoaded(Args([](ParaArgs& a) { a.blskip = 1; }), lists);
    auto& line = AsTest(pl->GetLineById(0));
    const std::int64_t before = line.UpdateDldSnap("burn");
    // A load marked failed leaves the earlier arguments (blskip 1) in the registry, so the total
    // stays as it was.
    InstallLoaded(Args(nullptr), lists, /*loaded=*/false);
    EXPECT_EQ(pl->args()->blskip, 1);
    EXPECT_EQ(line.UpdateDldSnap("burn"), before);
}

} // namespace
} // namespace PlinesTest
