// Flex file choice by chip id: set-up from a configured section, binding a
// command's copy, the guards of the header and body operations.
#include "ImageInfoTestUtil.h"

#include "SharedDefs/ErrorCodes.h"

using namespace Image;
using namespace ImgPrepTest;

namespace {

// Stand-ins for the configured flex section record, with and without a
// storage type field.
struct FlexSection {
    std::string flexname = "flexfile3";
    // InitRefusesBadChoiceRecords shows a record with 0 here being refused.
    std::int64_t choose_path_by_chipid = 1;
    std::vector<std::pair<std::string, std::string>> flx_choice_item_list;
    // The lower-case value reads back as "NVM" from the record.
    std::string bindtype = "nvm";
    std::uint32_t burnaddr = 0x00A00000;
    std::string opt_storage_type_str = "cp_flash";
    std::int64_t flxchoc_allow_getattr_dbg = 0;
    // SetUp overwrites this with 512 before syncing.
    std::int64_t choice_universal_data_size = 0;
};
// This section type has no storage type field. Syncing from it leaves opt_storage_type_str empty,
// even when it held a value before.
struct FlexSectionNoStorage {
    std::string flexname = "flexfile4";
    std::int64_t choose_path_by_chipid = 0;
    std::vector<std::pair<std::string, std::string>> flx_choice_item_list;
    std::string bindtype;
    std::optional<std::int64_t> burnaddr = 0x1000;
    std::int64_t flxchoc_allow_getattr_dbg = 0;
    std::int64_t choice_universal_data_size = 7;
};

class ImageInfoFlexChoice : public ::testing::Test {
protected:
    // The four bodies differ by fill, and long.bin and short.bin are one byte over and one byte
    // under 512.
    void SetUp() override {
        dir.Write("a.bin", Body(512, 1));
        dir.Write("b.bin", Body(512, 2));
        dir.Write("long.bin", Body(513, 3));
        dir.Write("short.bin", Body(511, 4));
        // The order matters: "dup" appears twice, and BindResultsTable expects the first entry,
        // whose file gone.bin is never written, to be the one chosen.
        section.flx_choice_item_list = {
            {"0a1b", dir.Path("a.bin")},     {"0c2d", dir.Path("b.bin")},        {"dup", dir.Path("gone.bin")},
            {"dup", dir.Path("a.bin")},      {"big", dir.Path("long.bin")},      {"small", dir.Path("short.bin")},
        };
        // 512 matches a.bin and b.bin; long.bin (513) and short.bin (511) fail the size check on
        // bind.
        section.choice_universal_data_size = 512;
        ChoiceFlxFileInfo choice;
        choice.SyncInfoFrFlexFile(section);
        // shared is only put in choice mode and is never bound here. Tests bind copies of it.
        shared.InitFlxInfoByChoice(choice);
        args = BaseArgs();
        args.imgid = FLEXIDENTIFIER;
        args.burnaddr = 0x00A00000;
    }

    TempDir dir;
    FlexSection section;
    ImageInfo shared;
    SharedDefs::ParaArgs args;
};

} // namespace

TEST_F(ImageInfoFlexChoice, SetUpFromTheSection) {
    // Type, id, address, storage type and data size come from the section. The body path stays
    // empty until a chip id is bound.
    EXPECT_EQ(shared.GetImgType(), "flexfile3");
    EXPECT_EQ(shared.GetImgId(), FLEXIDENTIFIER);
    EXPECT_EQ(shared.GetBindType(), "NVM");
    EXPECT_EQ(shared.GetBurnAddr(), 0x00A00000u);
    EXPECT_EQ(shared.GetOptStorTypeStr(), "cp_flash");
    EXPECT_EQ(shared.GetBodyPath(), "");
    EXPECT_EQ(shared.GetFlxChocUniDataSz(), 512u);
    EXPECT_EQ(shared.GetFlxChoiceItemList(), section.flx_choice_item_list);
    EXPECT_EQ(shared.ChkFlxChoiceInfoOn(), 1);
    EXPECT_EQ(shared.ChkFlxChoiceBindCidSuc(), 0);

    FlexSectionNoStorage other;
    ChoiceFlxFileInfo c;
    c.opt_storage_type_str = "stale";
    // c starts with a stale storage type, and the sync replaces it with the empty value.
    c.SyncInfoFrFlexFile(other); // logged, still copied
    EXPECT_EQ(c.imgtype, "flexfile4");
    EXPECT_EQ(c.opt_storage_type_str, "");
    EXPECT_EQ(c.burnaddr, 0x1000u);
    EXPECT_EQ(c.choice_universal_data_size, 7u);
}

// Each bad choice record must throw with its exact message and leave the record with choice mode
// off, an empty item list and size 0. A refused init therefore keeps none of the choice fields.
TEST_F(ImageInfoFlexChoice, InitRefusesBadChoiceRecords) {
    struct Case {
        const char* type;
        std::int64_t choose;
        const char* msg;
    } cases[] = {
        {"pkgflx0", 1, "tFlxChoiceInfo.imgtype pkgflx0 not valid"},
        {"pkgflx12", 1, "tFlxChoiceInfo.imgtype pkgflx12 not valid"},
        {"flexfile2", 0, "tFlxChoiceInfo.choose_path_by_chipid 0 not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ChoiceFlxFileInfo choice;
        choice.imgtype = c.type;
        choice.choose_path_by_chipid = c.choose;
        choice.flx_choice_item_list = {{"x", "y"}};
        choice.choice_universal_data_size = 9;
        ImageInfo rec = shared;
        try {
            rec.InitFlxInfoByChoice(choice);
            FAIL() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.msg);
        }
        EXPECT_EQ(rec.ChkFlxChocInfoOnNoRaise(), 0);
        EXPECT_TRUE(rec.GetFlxChoiceItemList().empty());
        EXPECT_EQ(rec.GetFlxChocUniDataSz(), 0u);
    }
}

// Chip id matching is exact. "0A1B" fails although "0a1b" is listed, leading or trailing spaces
// are not trimmed, and the prefix "0a1" matches nothing.
TEST_F(ImageInfoFlexChoice, BindResultsTable) {
    struct Case {
        const char* chipid;
        std::uint32_t imgid;
        int ret;
        const char* boundfile; // nullptr: record unchanged
    } cases[] = {
        {"0a1b", FLEXIDENTIFIER, 0, "a.bin"},
        {"0c2d", FLEXIDENTIFIER, 0, "b.bin"},
        {"0A1B", FLEXIDENTIFIER, SharedDefs::UnknownImageError, nullptr},
        {" 0a1b", FLEXIDENTIFIER, SharedDefs::UnknownImageError, nullptr},
        {"0a1b ", FLEXIDENTIFIER, SharedDefs::UnknownImageError, nullptr},
        {"0a1", FLEXIDENTIFIER, SharedDefs::UnknownImageError, nullptr},
        {"dup", FLEXIDENTIFIER, SharedDefs::FileNotExistErr, nullptr}, // the first of two, missing
        {"big", FLEXIDENTIFIER, SharedDefs::FileCheckErr, nullptr},
        {"small", FLEXIDENTIFIER, SharedDefs::FileCheckErr, nullptr},
        {"0a1b", DKBIDENTIFIER, SharedDefs::ParameterError, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chipid);
        // Each case binds a fresh copy, so a success in one case cannot leak into the next.
        ImageInfo copy = shared;
        args.imgid = c.imgid;
        // A non-flex image id (DKB) is refused with ParameterError even for a listed chip id.
        EXPECT_EQ(copy.BindPathFrFlxChoiceByCid(args, c.chipid), c.ret);
        if (c.boundfile) {
            EXPECT_EQ(copy.GetBodyPath(), dir.Path(c.boundfile));
            EXPECT_EQ(copy.ChkFlxChoiceBindCidSuc(), 1);
            EXPECT_EQ(copy.GetFlxChoiceBindedChipId(), c.chipid);
        } else {
            EXPECT_EQ(copy.GetBodyPath(), "");
            EXPECT_EQ(copy.ChkFlxChoiceBindCidSuc(), 0);
        }
    }
    // The shared record is never bound.
    EXPECT_EQ(shared.ChkFlxChoiceBindCidSuc(), 0);
    EXPECT_EQ(shared.GetBodyPath(), "");

    // Rebinding replaces the file and chip id; a failed bind keeps them.
    args.imgid = FLEXIDENTIFIER;
    ImageInfo copy = shared;
    // The second successful bind replaces the first file and chip id.
    ASSERT_EQ(copy.BindPathFrFlxChoiceByCid(args, "0a1b"), 0);
    ASSERT_EQ(copy.BindPathFrFlxChoiceByCid(args, "0c2d"), 0);
    EXPECT_EQ(copy.GetBodyPath(), dir.Path("b.bin"));
    // long.bin is 513 bytes against the configured 512, so the bind fails and the earlier binding
    // to b.bin and "0c2d" stays.
    EXPECT_EQ(copy.BindPathFrFlxChoiceByCid(args, "big"), SharedDefs::FileCheckErr);
    EXPECT_EQ(copy.GetBodyPath(), dir.Path("b.bin"));
    EXPECT_EQ(copy.GetFlxChoiceBindedChipId(), "0c2d");

    // An empty list matches nothing.
    ImageInfo fresh = MakeRecord("flexfile0", "");
    // Choice mode is switched on by hand with no item list, so any chip id is unknown.
    fresh.SetFlxChoiceInfoStatOn();
    EXPECT_EQ(fresh.BindPathFrFlxChoiceByCid(args, "0a1b"), SharedDefs::UnknownImageError);
}

TEST_F(ImageInfoFlexChoice, UnboundRecordRefusesHeaderAndBodyWork) {
    // In choice mode without a binding, every header and body operation returns ParameterError
    // before touching the record.
    EXPECT_EQ(shared.GenImgHdBuf(args), SharedDefs::ParameterError);
    EXPECT_EQ(shared.GenImghd(args), SharedDefs::ParameterError);
    EXPECT_EQ(shared.LoadImage(args), SharedDefs::ParameterError);
    EXPECT_EQ(shared.LoadImageFile(args), SharedDefs::ParameterError);
    EXPECT_EQ(shared.GenHeadBin(*shared.GetImghd(), args), SharedDefs::ParameterError);
    EXPECT_EQ(shared.VerifyImage(args), SharedDefs::ParameterError);
    // These two throw instead of returning a code.
    EXPECT_THROW(shared.GetImgBodyDldDribLen(), std::runtime_error);
    EXPECT_THROW(shared.LoadImghd(), std::runtime_error);
    // The total size still answers, as the 272-byte header plus the configured 512, although no
    // body file is bound.
    EXPECT_EQ(shared.GetTotalSize(), 272u + 512u);
    EXPECT_EQ(shared.GetGenImgHdFlag(), 0);
}

// A bound copy goes through GenImghd and LoadImage like any flex image, and shared stays
// unprepared.
TEST_F(ImageInfoFlexChoice, BoundCopyPreparesLikeAnyFlexImage) {
    ImageInfo copy = shared;
    ASSERT_EQ(copy.BindPathFrFlxChoiceByCid(args, "0c2d"), 0);
    ASSERT_EQ(copy.GenImghd(args), 0);
    ASSERT_EQ(copy.LoadImage(args), 0);
    EXPECT_EQ(copy.GetTotalSize(), 272u + 512u);
    EXPECT_EQ(copy.GetImghd()->imgbody.burnaddr, 0x00A00000u);
    // In the loaded data, the 512 body bytes follow the 272-byte header and equal b.bin.
    EXPECT_EQ(Slice(*copy.GetData(), 272, 512), ReadBytes(dir.Path("b.bin")));
    EXPECT_EQ(shared.GetData(), nullptr);
    EXPECT_EQ(shared.GetGenImgHdFlag(), 0);
}

TEST_F(ImageInfoFlexChoice, ChoiceStateConsistency) {
    ImageInfo plain = MakeRecord("system", "");
    EXPECT_EQ(plain.ChkFlxChoiceInfoOn(), 0);
    EXPECT_NO_THROW(plain.ChkRaiseFlxChocOnNoBind());

    // Choice mode on a "system" record is an inconsistent state, which ChkFlxChoiceInfoOn reports
    // by throwing.
    plain.SetFlxChoiceInfoStatOn(); // choice mode on a non-flex type
    EXPECT_THROW(plain.ChkFlxChoiceInfoOn(), std::runtime_error);
    args.imgid = FLEXIDENTIFIER;
    // Binding such a record is refused even with a flex image id and a listed chip id.
    EXPECT_EQ(plain.BindPathFrFlxChoiceByCid(args, "0a1b"), SharedDefs::ParameterError);

    ImageInfo copy = shared;
    ASSERT_EQ(copy.BindPathFrFlxChoiceByCid(args, "0a1b"), 0);
    // Clearing only the binding keeps choice mode on, so the no-bind check throws. Clearing choice
    // mode afterwards returns the check to 0.
    copy.ClrFlxChoiceBindCid();
    EXPECT_THROW(copy.ChkRaiseFlxChocOnNoBind(), std::runtime_error);
    copy.ClrFlxChoiceInfoStat();
    EXPECT_EQ(copy.ChkFlxChoiceInfoOn(), 0);

    // Re-initialising a record turns choice mode off.
    SharedDefs::ParaArgs init;
    // InitInfo with default arguments resets shared, which SetUp had put in choice mode.
    shared.InitInfo(init, "flexfile3");
    EXPECT_EQ(shared.ChkFlxChocInfoOnNoRaise(), 0);
}

TEST_F(ImageInfoFlexChoice, DebugOptionSwitchesTheProcessWideCheckOn) {
    // The debug option is switched on in the section before syncing, unlike the copy SetUp used
    // for shared.
    section.flxchoc_allow_getattr_dbg = 1;
    ChoiceFlxFileInfo choice;
    choice.SyncInfoFrFlexFile(section);
    ImageInfo first, second;
    first.InitFlxInfoByChoice(choice);
    second.InitFlxInfoByChoice(choice);
    // The process-wide hook is on, and the per-record flag is 1 only for records initialised from
    // this choice. shared was initialised in SetUp with the option at 0 and still reports 0.
    EXPECT_TRUE(DbgGetAttrForFlxChocHookOn());
    EXPECT_EQ(first.ChkDbgGetAttrForFlxChocCfg(), 1);
    EXPECT_EQ(second.ChkDbgGetAttrForFlxChocCfg(), 1);
    EXPECT_EQ(shared.ChkDbgGetAttrForFlxChocCfg(), 0);
    // Header reads still return the header; the check only logs.
    EXPECT_EQ(first.GetImghd()->lenth(), 272u);
    EXPECT_EQ(shared.GetImghd()->lenth(), 272u);
}
