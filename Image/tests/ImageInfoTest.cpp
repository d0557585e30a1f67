// The image record: defaults, set-up, identifier rule, storage tests, digest
// widening, download state and deep copies.
#include "ImageInfoTestUtil.h"

#include "SharedDefs/ErrorCodes.h"

using namespace Image;
using namespace ImgPrepTest;

// A record made with no set-up reports the "Normal" type, no identifier, paths or data, the idle
// download state and AP storage, yet its header object already measures 272 bytes before any
// header is generated.
TEST(ImageInfoRecord, NewRecordDefaults) {
    ImageInfo rec;
    EXPECT_EQ(rec.GetImgType(), "Normal");
    EXPECT_EQ(rec.GetImgId(), 0u);
    EXPECT_EQ(rec.GetBodyPath(), "");
    EXPECT_EQ(rec.GetHeadPath(), "");
    EXPECT_EQ(rec.GetHeadCfgSrc(), 0);
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);
    EXPECT_EQ(rec.GetLoadImgFlag(), 0);
    EXPECT_EQ(rec.GetDLDState(), ImageInfo::dldidle);
    EXPECT_EQ(rec.GetSize(), 0u);
    EXPECT_EQ(rec.GetData(), nullptr);
    EXPECT_EQ(rec.ChkFlxChocInfoOnNoRaise(), 0);
    EXPECT_EQ(rec.IsOptStorTypeForAP(), 1);
    EXPECT_EQ(rec.IsOptStorTypeForCP(), 0);
    EXPECT_EQ(rec.GetImghd()->lenth(), 272u);
}

// InitInfo strips leading and trailing whitespace, tabs and newlines included, from the head and
// body paths but stores the raw-header name exactly as given.
TEST(ImageInfoRecord, InitInfoTrimsPathsButNotTheRawHeader) {
    SharedDefs::ParaArgs a;
    a.headpath = "  \thead.bin \n";
    a.bodypath = " body.bin ";
    a.sign_rawhd = " raw.bin ";
    ImageInfo rec;
    rec.InitInfo(a, "system");
    EXPECT_EQ(rec.GetHeadPath(), "head.bin");
    EXPECT_EQ(rec.GetBodyPath(), "body.bin");
    EXPECT_EQ(rec.GetSignRawHd(), " raw.bin ");
    // The head configuration source follows the trimmed head path: 1 while a non-blank path
    // remains, back to 0 when a second InitInfo gets an all-blank one.
    EXPECT_EQ(rec.GetHeadCfgSrc(), 1);

    a.headpath = "   ";
    rec.InitInfo(a, "system");
    EXPECT_EQ(rec.GetHeadPath(), "");
    EXPECT_EQ(rec.GetHeadCfgSrc(), 0);
}

// The identifier depends on the exact lower-case type. "flexfile" and "pkgflx" need a trailing
// number ("flexfile12" works), while a change of case or an added suffix ("FLEXFILE0", "systemx")
// leaves the identifier at 0.
TEST(ImageInfoRecord, IdentifierRule) {
    struct Case {
        const char* type;
        std::uint32_t id; // 0: unchanged on a new record
    } cases[] = {
        {"agentboot", OBMIDENTIFIER}, {"bootloader", OBMIDENTIFIER}, {"bootld2", OBSIDENTIFIER},
        {"system", DKBIDENTIFIER},    {"cp_system", CPBIDENTIFIER},  {"flexfile0", FLEXIDENTIFIER},
        {"flexfile12", FLEXIDENTIFIER}, {"pkgflx0", PKGFLXIDENTIFIER}, {"flexfile", 0},
        {"pkgflx", 0},                {"FLEXFILE0", 0},              {"Normal", 0},
        {"", 0},                      {"systemx", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ImageInfo rec;
        rec.UpdateID(c.type);
        EXPECT_EQ(rec.GetImgId(), c.id);
    }
    // A later type without an identifier keeps the first one.
    ImageInfo rec;
    rec.UpdateID("system");
    // A second type that has an identifier overwrites the first: "system" then "bootld2" ends at
    // OBSIDENTIFIER, not DKBIDENTIFIER.
    rec.UpdateID("bootld2");
    EXPECT_EQ(rec.GetImgId(), OBSIDENTIFIER);
    rec.UpdateID("Normal");
    EXPECT_EQ(rec.GetImgId(), OBSIDENTIFIER);
}

// SetBindType stores the type upper-cased ("cp_system" becomes "CP_SYSTEM").
TEST(ImageInfoRecord, BindTypeAndStorageTests) {
    ImageInfo rec;
    rec.SetBindType("cp_system");
    EXPECT_EQ(rec.GetBindType(), "CP_SYSTEM");

    struct Case {
        const char* stor;
        int ap, cp;
    } cases[] = {{"", 1, 0}, {"ap_flash", 1, 0}, {"cp_flash", 0, 1}, {"AP_FLASH", 0, 0}, {"EF00", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stor);
        rec.SetOptStorTypeStr(c.stor);
        EXPECT_EQ(rec.GetOptStorTypeStr(), c.stor);
        EXPECT_EQ(rec.IsOptStorTypeForAP(), c.ap);
        EXPECT_EQ(rec.IsOptStorTypeForCP(), c.cp);
    }
}

// Only mode 1 widens a 28-byte SHA-224 digest, appending four zero bytes to fill the 32-byte
// field. Modes 0 and 2 return the input unchanged, and mode 1 refuses a 32-byte input with
// std::invalid_argument.
TEST(ImageInfoRecord, ShaBytesOverWrite) {
    Bytes d28(28, 0xAB);
    Bytes wide = ImageInfo::ShaBytesOverWrite(d28, 1);
    ASSERT_EQ(wide.size(), 32u);
    EXPECT_EQ(Slice(wide, 0, 28), d28);
    EXPECT_EQ(Slice(wide, 28, 4), Bytes(4, 0));
    EXPECT_EQ(ImageInfo::ShaBytesOverWrite(d28, 0), d28);
    EXPECT_EQ(ImageInfo::ShaBytesOverWrite(d28, 2), d28);
    try {
        ImageInfo::ShaBytesOverWrite(Bytes(32, 1), 1);
        FAIL() << "no refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "imgbd sha_bytes 32 not match 224");
    }
}

TEST(ImageInfoRecord, Getint32ReadsFourBytesLittleEndian) {
    // Bytes past the fourth are ignored, so {1,2,3,4,5} reads as 0x04030201; three bytes throw
    // std::out_of_range.
    EXPECT_EQ(ImageInfo::getint32(Bytes{1, 2, 3, 4, 5}), 0x04030201u);
    EXPECT_THROW(ImageInfo::getint32(Bytes{1, 2, 3}), std::out_of_range);
}

TEST(ImageInfoRecord, DownloadState) {
    ImageInfo rec;
    // SetDLDSkip changes only the state and keeps the earlier error value 0x1000, whereas
    // SetDLDStart and SetDLDIdle both clear it.
    rec.SetDLDFail(0x1000);
    rec.SetDLDSkip();
    EXPECT_EQ(rec.GetDLDState(), ImageInfo::dldskip);
    EXPECT_EQ(rec.GetDLDErrVal(), 0x1000);
    rec.SetDLDStart();
    EXPECT_EQ(rec.GetDLDState(), ImageInfo::dldstart);
    EXPECT_EQ(rec.GetDLDErrVal(), 0);
    rec.SetDLDFail(7);
    rec.SetDLDIdle();
    EXPECT_EQ(rec.GetDLDState(), ImageInfo::dldidle);
    EXPECT_EQ(rec.GetDLDErrVal(), 0);
}

// ResetDLD clears the state, error and size counters but keeps the loaded buffer (272-byte header
// plus 100-byte body = 372), the load flag and the very same header object, compared here by
// pointer.
TEST(ImageInfoRecord, ResetDLDKeepsDataAndHeader) {
    TempDir dir;
    dir.Write("body.bin", Body(100));
    ImageInfo rec = MakeRecord("cp_system", dir.Path("body.bin"));
    auto args = BaseArgs();
    args.imgid = CPBIDENTIFIER;
    ASSERT_EQ(rec.GenImghd(args), 0);
    ASSERT_EQ(rec.LoadImage(args), 0);
    auto head = rec.GetImghd();
    rec.SetDLDFail(3);
    rec.ResetDLD();
    EXPECT_EQ(rec.GetDLDState(), 0);
    EXPECT_EQ(rec.GetDLDErrVal(), 0);
    EXPECT_EQ(rec.GetSize(), 0u);
    EXPECT_EQ(rec.GetLoadedTotalSize(), 0u);
    ASSERT_NE(rec.GetData(), nullptr);
    EXPECT_EQ(rec.GetData()->size(), 372u);
    EXPECT_EQ(rec.GetImghd(), head);
    EXPECT_EQ(rec.GetLoadImgFlag(), 1);
}

// A copied record that is re-initialised with an 80-byte body, rebuilt and loaded leaves the
// source's path, data, header bytes and state untouched. Its own buffer becomes 272 + 80 = 352
// bytes.
TEST(ImageInfoRecord, DeepCopyIsIndependent) {
    TempDir dir;
    dir.Write("a.bin", Body(64, 1));
    dir.Write("b.bin", Body(80, 2));
    ImageInfo src = MakeRecord("system", dir.Path("a.bin"));
    auto args = BaseArgs();
    args.imgid = DKBIDENTIFIER;
    ASSERT_EQ(src.GenImghd(args), 0);
    ASSERT_EQ(src.LoadImage(args), 0);
    const Bytes srcData = *src.GetData();
    const Bytes srcHead = src.GetImghd()->to_bytes();

    ImageInfo copy(src);
    EXPECT_EQ(*copy.GetData(), srcData);
    SharedDefs::ParaArgs init;
    init.bodypath = dir.Path("b.bin");
    copy.InitInfo(init, "system");
    ASSERT_EQ(copy.GenImgHdBuf(args), 0);
    ASSERT_EQ(copy.LoadImage(args), 0);
    copy.SetDLDFail(9);

    EXPECT_EQ(src.GetBodyPath(), dir.Path("a.bin"));
    EXPECT_EQ(*src.GetData(), srcData);
    EXPECT_EQ(src.GetImghd()->to_bytes(), srcHead);
    EXPECT_EQ(src.GetDLDState(), 0);
    EXPECT_EQ(copy.GetData()->size(), 272u + 80u);
}
