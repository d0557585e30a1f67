// The shared image set: fixed slots, flash-specific CP system placement,
// flex and package flex records, lookups across the three lists and the
// download totals.
#include <gtest/gtest.h>

#include "setup/FlashSpecImages.h"
#include "BurnCore/ImageLookups.h"
#include "setup/ImageSet.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/TempDir.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;
using namespace ToolSetupTest;
using TestSupport::TempDir;

namespace {

// Builds a flex or package flex section at 0x900000 on ap_flash. The record built from it carries
// the bind type in upper case, so "flexbind" becomes "FLEXBIND". A section with valid false gets
// no record, which is how flexfile1 drops out of the list.
BurnCore::FlexSection Fixed(const std::string& name, const std::string& path, bool valid,
                            const std::string& bindtype = "flexbind") {
    BurnCore::FlexSection s;
    s.flexname = name;
    s.filepath = path;
    s.bindtype = bindtype;
    s.burnaddr = 0x900000;
    s.opt_storage_type_str = "ap_flash";
    s.valid = valid;
    return s;
}

// Builds a section whose body is chosen by chip id. Its one choice path does not exist, yet the
// record is still listed. The record takes its burn address, 0x910000, from the choice part rather
// than from the section.
BurnCore::FlexSection Choice(const std::string& name) {
    BurnCore::FlexSection s;
    s.flexname = name;
    s.choose_path_by_chipid = 1;
    s.choice.choose_path_by_chipid = 1;
    s.choice.imgtype = name;
    s.choice.flx_choice_item_list = {{"0x1", "/missing/a.bin"}};
    s.choice.bindtype = "choicebind";
    s.choice.burnaddr = 0x910000;
    s.choice.choice_universal_data_size = 64;
    return s;
}

// Turns a list into type names, with "<empty>" for a null slot, so a comparison shows both which
// slots are filled and where they sit.
std::vector<std::string> Types(const ImgList& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r ? r->GetImgType() : "<empty>");
    return out;
}

} // namespace

// Tests in this fixture change args and call InitLoadImgInfo again, so each rebuild starts from
// the filled args plus those changes.
class ImageSetBuild : public ToolStateFixture {
protected:
    SharedDefs::ParaArgs args;
    void SetUp() override {
        ToolStateFixture::SetUp();
        FillLoaded(args, "D1");
    }
};

TEST_F(ImageSetBuild, MainSlotsAreFixedWithOrWithoutACpSystemRecord) {
    // Even with no CP system record, the main list keeps five slots, leaving imgidx_cp_sys null so
    // that bootld2 stays at its fixed index.
    args.cp_sysskip = 1; // no CP system record
    args.blhead_biname = "  bl_head.bin  ";
    ASSERT_EQ(InitLoadImgInfo(args), 0);
    auto lists = ToolState::Instance().Images();
    EXPECT_EQ(Types(lists->imglist),
              (std::vector<std::string>{"agentboot", "bootloader", "system", "<empty>", "bootld2"}));
    EXPECT_EQ(GetImgInfoByIdx(imgidx_cp_sys), nullptr);
    const auto bl2 = GetImgInfoByIdx(imgidx_bl_2);
    ASSERT_NE(bl2, nullptr);
    // bootloader2_support is not set, so the bootld2 slot holds a record with no body or bind
    // type, but it still keeps burn address 0x810000.
    EXPECT_EQ(bl2->GetBodyPath(), "");
    EXPECT_EQ(bl2->GetBindType(), "");
    EXPECT_EQ(bl2->GetBurnAddr(), 0x810000u);
    EXPECT_TRUE(Logged(cap, "InitLoadImgInfo add empty bootloader2"));

    const auto bl = GetImgInfoByIdx(imgidx_bl);
    EXPECT_EQ(bl->GetBindType(), "BOOTLOADER");
    // The head name given with spaces around it is stored trimmed.
    EXPECT_EQ(bl->GetHeadPath(), "bl_head.bin");
    EXPECT_EQ(bl->GetBurnAddr(), 0x804000u);
    EXPECT_EQ(GetImgInfoByIdx(imgidx_ag)->GetBindType(), "");

    // The second build turns on both the CP flash and the second bootloader, which fills the two
    // slots that the first build left empty or bare.
    args.cp_flash_spec_images = {"cp_system"};
    args.opt_storage_list = "ap_flash cp_flash";
    args.cp_sys_biname = "cp.bin";
    args.bootloader2_support = 1;
    args.bl2_biname = "bl2.bin";
    args.bl2_headaddr_check_flag = 1;
    ASSERT_EQ(InitLoadImgInfo(args), 0);
    EXPECT_EQ(Types(ToolState::Instance().Images()->imglist),
              (std::vector<std::string>{"agentboot", "bootloader", "system", "cp_system", "bootld2"}));
    EXPECT_EQ(GetImgInfoByIdx(imgidx_bl_2)->GetBindType(), "BOOTLD2");
    EXPECT_EQ(GetImgInfoByIdx(imgidx_bl_2)->GetBl2HdAddrChkFlag(), 1);
    // A rebuild makes new records; the old ones stay valid for their holders.
    EXPECT_NE(GetImgInfoByIdx(imgidx_bl), bl);
    EXPECT_EQ(bl->GetImgType(), "bootloader");
}

TEST_F(ImageSetBuild, FlexAndPackageFlexRecordsFollowTheirSections) {
    TempDir dir;
    const auto f1 = dir.Write("f1.bin", "abc");
    // flexfile1 is invalid and gets no record, so the flex list is flexfile0, flexfile2,
    // flexfile3, and index 1 below is the chip-id choice record flexfile2.
    config->flex = {Fixed("flexfile0", f1, true), Fixed("flexfile1", "/missing.bin", false),
                    Choice("flexfile2"), Fixed("flexfile3", f1, true)};
    config->pkgflx = {Fixed("pkgflx0", f1, true, "pkgflxef00"), Fixed("pkgflx1", "", false)};
    ASSERT_EQ(InitLoadImgInfo(args), 0);

    const auto lists = ToolState::Instance().Images();
    EXPECT_EQ(Types(lists->fleximglist), (std::vector<std::string>{"flexfile0", "flexfile2", "flexfile3"}));
    EXPECT_EQ(Types(lists->pkgflximglist), (std::vector<std::string>{"pkgflx0"}));
    const auto flex0 = GetFlexImgInfoByIdx(0);
    EXPECT_EQ(flex0->GetBindType(), "FLEXBIND");
    EXPECT_EQ(flex0->GetImgId(), Image::FLEXIDENTIFIER);
    EXPECT_EQ(flex0->GetOptStorTypeStr(), "ap_flash");
    EXPECT_EQ(GetFlexImgInfoByIdx(1)->ChkFlxChocInfoOnNoRaise(), 1);
    EXPECT_EQ(GetFlexImgInfoByIdx(1)->GetBurnAddr(), 0x910000u);
    EXPECT_EQ(GetPkgflxImgInfoByIdx(0)->GetBindType(), "PKGFLXEF00");
    EXPECT_TRUE(Logged(cap, "InitLoadImgInfo:fleximglist.append(flexfile2), choose_path_by_chipid 1"));
    EXPECT_TRUE(Logged(cap, "InitLoadImgInfo:pkgflximglist.append(pkgflx0)"));

    // Empty section lists empty the image lists.
    config->flex.clear();
    config->pkgflx.clear();
    ASSERT_EQ(InitLoadImgInfo(args), 0);
    EXPECT_EQ(GetFlexImgInfoByIdx(0), nullptr);
    EXPECT_EQ(GetPkgflxImgInfoByIdx(0), nullptr);
}

// When building a flex record throws, the flex list keeps what was appended before the throw. The
// package flex list is never rebuilt and still holds the record from the earlier good build.
TEST_F(ImageSetBuild, RaisingChoiceRecordStopsTheBuildWithPartsNotReachedKept) {
    config->pkgflx = {Fixed("pkgflx0", "x", true)};
    ASSERT_EQ(InitLoadImgInfo(args), 0);
    const auto oldPkg = GetPkgflxImgInfoByIdx(0);

    TempDir dir;
    auto bad = Choice("notflex");
    bad.choice.imgtype = "notflex";
    config->flex = {Fixed("flexfile0", dir.Write("f.bin", "x"), true), bad};
    config->pkgflx = {};
    // The "notflex" choice section makes the build throw, after flexfile0 has already been
    // appended.
    EXPECT_THROW(InitLoadImgInfo(args), std::exception);
    EXPECT_EQ(Types(ToolState::Instance().Images()->fleximglist), (std::vector<std::string>{"flexfile0"}));
    EXPECT_EQ(GetPkgflxImgInfoByIdx(0), oldPkg);
}

// A failed flash-specific step returns ParameterError and stops the build. The main list then has
// four slots with no bootld2, and the flex lists from the earlier build are left in place.
TEST_F(ImageSetBuild, FailedFlashSpecificStepKeepsThePreviousFlexLists) {
    config->flex = {Fixed("flexfile0", "x", true)};
    ASSERT_EQ(InitLoadImgInfo(args), 0);
    const auto oldFlex = GetFlexImgInfoByIdx(0);
    args.cp_sysskip = 0;
    config->flex = {};
    EXPECT_EQ(InitLoadImgInfo(args), SharedDefs::ParameterError);
    EXPECT_TRUE(Logged(cap, "InitLoadImgInfo fail for FlhSpecImg"));
    EXPECT_EQ(Types(ToolState::Instance().Images()->imglist),
              (std::vector<std::string>{"agentboot", "bootloader", "system", "<empty>"}));
    EXPECT_EQ(GetFlexImgInfoByIdx(0), oldFlex);
}

// ---- Flash-specific outcomes ----------------------------------------------

struct FlashSpecCase {
    const char* name;
    // Selects opt_storage_list "ap_flash cp_flash" when true and "ap_flash" alone when false.
    bool cpFlash;
    int cp_sysskip;
    std::vector<std::string> ap, cp;
    std::string cp_sys_biname;
    int expectRc;
    const char* expectStor; // storage type of the CP system record; nullptr: none
    // A substring that must appear in the captured log; nullptr skips the check.
    const char* expectLog;
};

class FlashSpecOutcome : public ToolStateFixture, public ::testing::WithParamInterface<FlashSpecCase> {};

TEST_P(FlashSpecOutcome, PlacesAtMostOneCpSystemRecord) {
    const auto& c = GetParam();
    SharedDefs::ParaArgs args;
    FillLoaded(args, "D1");
    args.opt_storage_list = c.cpFlash ? "ap_flash cp_flash" : "ap_flash";
    args.cp_sysskip = c.cp_sysskip;
    args.ap_flash_spec_images = c.ap;
    args.cp_flash_spec_images = c.cp;
    args.cp_sys_biname = c.cp_sys_biname;
    // The address is set so that a placed record can be checked to carry 0x8800000.
    args.cp_sysburnaddr = 0x8800000;
    // The list starts with three slots. Whatever the return code, InitLdFlhSpecImgInfo leaves it
    // with exactly imgidx_cp_sys + 1 slots.
    ImgList list(3);
    EXPECT_EQ(InitLdFlhSpecImgInfo(args, list), c.expectRc);
    ASSERT_EQ(list.size(), imgidx_cp_sys + 1);
    if (c.expectStor) {
        ASSERT_NE(list[imgidx_cp_sys], nullptr);
        EXPECT_EQ(list[imgidx_cp_sys]->GetImgType(), "cp_system");
        EXPECT_EQ(list[imgidx_cp_sys]->GetOptStorTypeStr(), c.expectStor);
        EXPECT_EQ(list[imgidx_cp_sys]->GetBindType(), "CP_SYSTEM");
        EXPECT_EQ(list[imgidx_cp_sys]->GetBurnAddr(), 0x8800000u);
    } else {
        EXPECT_EQ(list[imgidx_cp_sys], nullptr);
    }
    if (c.expectLog) {
        EXPECT_TRUE(Logged(cap, c.expectLog)) << c.expectLog;
    }
}

// Named lists that the table rows below share.
const std::vector<std::string> kCp{"cp_system"};
const std::vector<std::string> kNone{};

// Each row fixes the storage list, the skip flag, both spec lists and the body name, then expects
// a return code and a storage type. In CpRecordThenApListFails the record placed on cp_flash stays
// in its slot even though the call fails. In NoBodyFile an empty body name returns 0 with no
// record.
INSTANTIATE_TEST_SUITE_P(
    Table, FlashSpecOutcome,
    ::testing::Values(
        FlashSpecCase{"CpFlashCpList", true, 0, kNone, kCp, "cp.bin", 0, "cp_flash", "InitLdCPSpecImgInfo"},
        FlashSpecCase{"CpFlashNoCpListSkip0", true, 0, kNone, kNone, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), AP/CP FLASH spec cp_system not exist "},
        FlashSpecCase{"CpFlashApListOnly", true, 0, kCp, kNone, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), cp_flash sup, cp_flash_spec_images not inc cp_system"},
        FlashSpecCase{"CpFlashSkip1BothEmpty", true, 1, kNone, kNone, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), cp_flash sup, cp_flash_spec_images not inc cp_system"},
        FlashSpecCase{"NoCpFlashApList", false, 0, kCp, kNone, "cp.bin", 0, "ap_flash", "InitLdAPSpecImgInfo "},
        FlashSpecCase{"NoCpFlashSkip0Empty", false, 0, kNone, kNone, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), AP/CP FLASH spec cp_system not exist "},
        FlashSpecCase{"NoCpFlashSkip1Empty", false, 1, kNone, kNone, "cp.bin", 0, nullptr, nullptr},
        FlashSpecCase{"BothLists", true, 0, kCp, kCp, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), AP/CP FLASH spec cp_system twice"},
        FlashSpecCase{"NoCpFlashCpList", false, 0, kNone, kCp, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "InitLdFlhSpecImgInfo failed(0x2), cp_flash not sup, but cp_flash_spec_images inc cp_system"},
        FlashSpecCase{"CpRecordThenApListFails", true, 0, {""}, kCp, "cp.bin", SharedDefs::ParameterError, "cp_flash",
                      "InitLdFlhSpecImgInfo failed(0x2), cp_system loaded already"},
        FlashSpecCase{"NoBodyFile", true, 0, kNone, kCp, "", 0, nullptr, "InitLdCPSpecImgInfo"},
        FlashSpecCase{"ApStepWithOtherText", false, 1, {"system"}, kNone, "cp.bin", 0, "ap_flash", nullptr},
        FlashSpecCase{"CpStepWithOtherText", false, 1, kNone, {"other"}, "cp.bin", 0, "cp_flash", nullptr},
        FlashSpecCase{"CaseCounts", false, 0, {"CP_SYSTEM"}, kNone, "cp.bin", SharedDefs::ParameterError, nullptr,
                      "AP/CP FLASH spec cp_system not exist "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Lookups and totals -----------------------------------------------------

class ImageLookups : public ImageSetBuild {
protected:
    // Held as a member, so the files written in SetUp last for the whole test.
    TempDir dir;
    void SetUp() override {
        ImageSetBuild::SetUp();
        // The body sizes are 100, 200, 10, 1, 5, 7 and 1 bytes. They are distinct so that each
        // size can be traced in the totals.
        args.bl_biname = dir.Write("bl.bin", std::string(100, 'b'));
        args.sys_biname = dir.Write("sys.bin", std::string(200, 's'));
        // "system" appears in both the main and flex lists, and "shared" in both the flex and
        // package flex lists. This duplication is what lets the lookup order be tested.
        config->flex = {Fixed("flexfile0", dir.Write("f0.bin", std::string(10, 'f')), true),
                        Fixed("system", dir.Write("f1.bin", "x"), true),
                        Fixed("shared", dir.Write("f2.bin", std::string(5, 'x')), true)};
        config->pkgflx = {Fixed("shared", dir.Write("p0.bin", std::string(7, 'p')), true),
                          Fixed("pkgflx1", dir.Write("p1.bin", "y"), true)};
        ASSERT_EQ(InitLoadImgInfo(args), 0);
    }
};

TEST_F(ImageLookups, FindByIndexTypeAndRecordAcrossTheLists) {
    EXPECT_EQ(GetImgInfoByIdx(imgidx_bl_2)->GetImgType(), "bootld2");
    EXPECT_EQ(GetImgInfoByIdx(imgidx_cp_sys), nullptr); // empty slot
    // The main list has five slots, indexes 0 to 4, so index 5 is past the end.
    EXPECT_EQ(GetImgInfoByIdx(5), nullptr);
    EXPECT_EQ(GetFlexImgInfoByIdx(3), nullptr);

    EXPECT_EQ(GetGLImgInfoByType("system"), GetImgInfoByIdx(imgidx_sys));        // main before flex
    EXPECT_EQ(GetGLImgInfoByType("shared"), GetFlexImgInfoByIdx(2));             // flex before package
    EXPECT_EQ(GetGLImgInfoByType("pkgflx1"), GetPkgflxImgInfoByIdx(1));
    // The type match is case-sensitive.
    EXPECT_EQ(GetGLImgInfoByType("System"), nullptr);
    EXPECT_EQ(GetGLImgInfoByType("flexfile9"), nullptr);
    EXPECT_EQ(GetPkgflxImgInfoByType("shared"), GetPkgflxImgInfoByIdx(0));

    // A copy of the bootloader record, not the record itself, is still found at index 1. The match
    // does not depend on being the same object.
    Image::ImageInfo copyOfBl(*GetImgInfoByIdx(imgidx_bl));
    EXPECT_EQ(GetIdxByImgInfo(copyOfBl), 1u);
    EXPECT_EQ(GetIdxByImgInfo(*GetImgInfoByIdx(imgidx_bl_2)), imgidx_bl_2);
    // A flex record is not searched for in the main list, so no index comes back.
    EXPECT_EQ(GetIdxByImgInfo(*GetFlexImgInfoByIdx(0)), std::nullopt);
    EXPECT_EQ(GetFlexIdxByImgInfo(*GetFlexImgInfoByIdx(2)), 2u);

    auto extra = std::make_shared<Image::ImageInfo>();
    // AddImgInfo appends to the main list, so the new record takes index 5.
    AddImgInfo(extra);
    EXPECT_EQ(GetImgInfoByIdx(5), extra);
}

TEST_F(ImageLookups, DownloadTotalsAddEveryImageAndLeaveOutASkippedSecondBootloader) {
    // The header length is the bootloader's total size less its 100-byte body. The sums below add
    // the same length to every image.
    const auto hd = GetImgInfoByIdx(imgidx_bl)->GetTotalSize() - 100; // header length
    SharedDefs::DldInfoClass d;
    args.bootloader2_support = 0;
    args.bl2skip = 1;
    EXPECT_EQ(GetGlobalImgDldInfo(args, d), 0);
    EXPECT_TRUE(Logged(cap, "GetGlobalImgDldInfo bootld2 not included"));
    EXPECT_EQ(d.dld_size_dict.count("bootld2"), 0u);
    EXPECT_EQ(d.dld_size_dict.at("bootloader"), static_cast<std::int64_t>(hd + 100));
    // The dictionary is keyed by type, so the flex "system" (hd + 1) replaces the main one (hd +
    // 200). The total still counts both.
    EXPECT_EQ(d.dld_size_dict.at("system"), static_cast<std::int64_t>(hd + 1)); // the flex "system" counted last
    EXPECT_EQ(d.dld_size_dict.at("shared"), static_cast<std::int64_t>(hd + 7));
    // The agentboot entry is counted as 0 rather than left out.
    EXPECT_EQ(d.dld_size_dict.at("agentboot"), 0);
    // There are seven images: bootloader 100, system 200, the flex bodies 10, 1 and 5, and the
    // package flex bodies 7 and 1, each with a header of hd added.
    const std::int64_t once = (hd + 100) + (hd + 200) + (hd + 10) + (hd + 1) + (hd + 5) + (hd + 7) + (hd + 1);
    EXPECT_EQ(d.total_dld_size, once);

    // d is not reset between calls, so a second call adds the same amount again and the total
    // doubles.
    EXPECT_EQ(GetGlobalImgDldInfo(args, d), 0);
    EXPECT_EQ(d.total_dld_size, 2 * once);

    // Together with the skip above, bootld2 is left out at support 0 or 2 with skip 1, and counted
    // at support 1 with skip 1 and at support 0 with skip 0.
    for (auto [support, skip, counted] : {std::tuple{1, 1, true}, {0, 0, true}, {2, 1, false}}) {
        SharedDefs::DldInfoClass e;
        args.bootloader2_support = support;
        args.bl2skip = skip;
        GetGlobalImgDldInfo(args, e);
        EXPECT_EQ(e.dld_size_dict.count("bootld2"), counted ? 1u : 0u) << support << skip;
    }
}
