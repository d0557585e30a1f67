/*
 * Tests LoadImageItem, which files one image entry by its "type": BL, BL2, AP and CP each fill one
 * fixed slot of bw.pkginfo, PKGFLX and external-flash types go through LoadImgPkgFlxItem into
 * pkgflx_img_list, MVRGD types through LoadMVRGDItem into mvrgd_img_list, and VIRTUALIMG types are
 * skipped. Entries are built with Entry and Sized, and each test starts from the fixture's empty
 * controller or a fresh one. The checks pin down which values an entry may hold and that a refused
 * entry leaves slots and counts unchanged.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "BundleTest.h"
#include "SharedDefs/ErrorCodes.h"

using namespace BundleTest;
using BundleWarden::CPkgImageItem;
using namespace SharedDefs;

namespace {

class ImageEntries : public BundleFixture {
protected:
    // Loads into the fixture's controller, so successive calls in one test share its lists and
    // counts.
    int Load(const Json& entry) { return bw.LoadImageItem(args, entry); }
    BundleWarden::CPkgInfo& info = bw.pkginfo;
};

TEST_F(ImageEntries, FixedImagesFillTheirOwnSlot) {
    // Member pointers pick the slot each fixed type must fill.
    const std::pair<const char*, CPkgImageItem BundleWarden::CPkgInfo::*> cases[] = {
        {"BL", &BundleWarden::CPkgInfo::bl_image},
        {"BL2", &BundleWarden::CPkgInfo::bl2_image},
        {"AP", &BundleWarden::CPkgInfo::ap_image},
        {"CP", &BundleWarden::CPkgInfo::cp_image},
    };
    for (const auto& [type, slot] : cases) {
        BundleWarden::CBundleWarden fresh;
        (fresh.pkginfo.*slot).ext_img_flag = 7; // left as it is
        EXPECT_EQ(fresh.LoadImageItem(args, Sized(Entry(type, "x.bin", 0x800), 4096)), 0) << type;
        const CPkgImageItem& item = fresh.pkginfo.*slot;
        EXPECT_EQ(item.valid, 1);
        EXPECT_EQ(item.GetAddr(), 0x800);
        EXPECT_EQ(item.GetFileName(), "x.bin");
        // The 64 'a' characters of kHashA become 32 bytes of 0xaa, two hex digits per byte.
        EXPECT_EQ(item.hashv, Bytes(32, 0xaa));
        EXPECT_EQ(item.GetBindType(), type);
        EXPECT_EQ(item.GetFileMSize(), 4096u);
        // The flag set before the load survives, so loading a fixed image does not write
        // ext_img_flag.
        EXPECT_EQ(item.GetExtImgFlag(), 7);
        int filled = 0;
        // Exactly one of the four fixed slots may be valid after the load.
        for (auto s : {&fresh.pkginfo.bl_image, &fresh.pkginfo.bl2_image, &fresh.pkginfo.ap_image,
                       &fresh.pkginfo.cp_image})
            filled += static_cast<int>(s->valid);
        EXPECT_EQ(filled, 1) << type;
    }

    EXPECT_EQ(Load(Entry("BL", "one.bin")), 0);
    // A second entry of the same type replaces the first rather than being refused.
    EXPECT_EQ(Load(Entry("BL", "two.bin")), 0);
    EXPECT_EQ(info.bl_image.GetFileName(), "two.bin");

    TestSupport::LogCapture log;
    // A type that only begins with a fixed name is not one of them.
    EXPECT_EQ(Load(Entry("BLX")), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgLoadPrimInfo item bindtype not valid,  BLX "));
}

// A number written with a fraction or an exponent is no address, even when
// its value is whole: a dropped fraction would move the image.
TEST_F(ImageEntries, AddressesAreIntegersOrDecimalTexts) {
    struct Case {
        Json addr;
        int64_t expected; // -1: the entry is refused
    };
    // Integers and decimal texts with spaces or a sign are taken; numbers stored with a fraction
    // or exponent, whole or not, hex and fractional texts, the empty text, booleans, null, arrays
    // and a decimal text beyond 64 bits are refused.
    const Case cases[] = {
        {4096, 4096},   {"4096", 4096}, {" -12 ", -12},   {"+7", 7},   {12.9, -1},
        {-3.7, -1},     {8388608.9, -1}, {8388608.0, -1}, {"0x10", -1}, {"1.5", -1},
        {"", -1},       {true, -1},     {nullptr, -1},    {Json::array(), -1},
        {"99999999999999999999", -1},
    };
    for (const Case& k : cases) {
        BundleWarden::CBundleWarden fresh;
        TestSupport::LogCapture log;
        const Json entry = Sized(Entry("AP", "a.bin", k.addr), 1);
        const int ret = fresh.LoadImageItem(args, entry);
        if (k.expected == -1) {
            EXPECT_EQ(ret, FileCheckErr) << k.addr;
            EXPECT_EQ(fresh.pkginfo.ap_image.valid, 0);
            // The refusal logs the whole entry as dumped.
            EXPECT_TRUE(log.Contains("PkgLoadPrimInfo image item except,  " + entry.dump() + " ")) << log.Text();
        } else {
            EXPECT_EQ(ret, 0) << k.addr;
            EXPECT_EQ(fresh.pkginfo.ap_image.GetAddr(), k.expected) << k.addr;
        }
    }
}

// File names stay inside the extraction folder; "file", "hash", "type" are
// texts and "flashsize" a 32-bit count. Anything else refuses the whole entry.
TEST_F(ImageEntries, EntriesAreCheckedWholeBeforeTheyAreFiled) {
    // First, names that are empty, absolute, climb out of the folder, name a folder or hold a NUL
    // byte, across the list types; then wrong kinds for file, hash and type, sizes outside 32 bits
    // or not integers, a missing hash, and entries that are no objects.
    const std::vector<Json> refused = {
        Entry("AP", ""),
        Entry("AP", "/etc/passwd"),
        Entry("AP", "../outside.bin"),
        Entry("AP", "sub/../../outside.bin"),
        Entry("AP", "."),
        Entry("AP", "sub/.."),
        Entry("AP", std::string("a\0b", 3)),
        Entry("PKGFLX0", "../../x.bin"),
        Entry("MVRGD", "/abs.bin"),
        Entry("VIRTUALIMG", "../v.bin"),
        [] { Json e = Entry("AP"); e["file"] = 5; return e; }(),
        [] { Json e = Entry("AP"); e["hash"] = 5; return e; }(),
        [] { Json e = Entry("AP"); e["type"] = 5; return e; }(),
        Sized(Entry("AP"), -1),
        Sized(Entry("AP"), 0x100000000),
        Sized(Entry("AP"), 1.5),
        Sized(Entry("AP"), "4096"),
        [] { Json e = Entry("AP"); e.erase("hash"); return e; }(),
        Json::array(),
        Json("entry"),
    };
    for (const Json& entry : refused) {
        TestSupport::LogCapture log;
        EXPECT_EQ(Load(entry), FileCheckErr) << entry.dump();
        EXPECT_TRUE(log.Contains("image item except,  ")) << entry.dump();
    }
    // None of the refused entries filled a slot or raised a list count.
    EXPECT_EQ(info.ap_image.valid, 0);
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num() + info.get_valid_mvrgd_imgs_num(), 0);

    // Paths that stay inside once "." and ".." are resolved are accepted, as are sizes 0 and
    // 0xFFFFFFFF, the ends of the 32-bit range.
    for (const Json& entry : {Entry("AP", "sub/./deep/ok.bin"), Entry("AP", "a/../b.bin"),
                              Sized(Entry("AP"), 0xFFFFFFFF), Sized(Entry("AP"), 0)})
        EXPECT_EQ(Load(entry), 0) << entry.dump();
}

TEST_F(ImageEntries, AMissingSizeLimitAdmitsAnySizeWithAWarning) {
    TestSupport::LogCapture log;
    EXPECT_EQ(Load(Entry("BL")), 0);
    // A missing size becomes 0xFFFFFFFF, the value the area check treats as no limit.
    EXPECT_EQ(info.bl_image.GetFileMSize(), 0xFFFFFFFFu);
    EXPECT_EQ(Load(Entry("PKGFLX")), 0);
    // A PKGFLX entry warns twice: once in LoadImageItem and once in the flex loader it hands the
    // entry to.
    EXPECT_EQ(log.At(Level::Warning), (std::vector<std::string>{
                                          kPre + "PkgLoadPrimInfo image bindtypeBL filemsize default",
                                          kPre + "PkgLoadPrimInfo image bindtypePKGFLX filemsize default",
                                          kPre + "LoadImgPkgFlxItem image prim_bindtypePKGFLX filemsize default",
                                      }));
}

TEST_F(ImageEntries, ListsFillInOrderUpToTheirLimits) {
    // Twenty flex entries typed PKGFLX0 to PKGFLX19, then fifty data entries alternating MVRGD and
    // MVRGDPRM.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Load(Entry("PKGFLX" + std::to_string(i), "f" + std::to_string(i))), 0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Load(Entry(i % 2 ? "MVRGDPRM" : "MVRGD", "d" + std::to_string(i))), 0);
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 20);
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 50);
    EXPECT_EQ(info.pkgflx_img_list[7].GetFileName(), "f7");
    EXPECT_EQ(info.pkgflx_img_list[7].GetBindType(), "PKGFLX7");
    // Index 49 is odd, so the entries were filed in order and it holds an MVRGDPRM.
    EXPECT_EQ(info.mvrgd_img_list[49].GetBindType(), "MVRGDPRM");
    EXPECT_EQ(info.mvrgd_img_list[49].GetExtImgFlag(), 0);

    TestSupport::LogCapture log;
    // The 21st flex entry and the 51st data entry are refused, and the full lists keep their
    // contents.
    EXPECT_EQ(Load(Entry("PKGFLX20")), FileCheckErr);
    EXPECT_EQ(Load(Entry("MVRGD")), FileCheckErr);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem pkgflx_img_valid_num 20 over range"));
    EXPECT_TRUE(log.Contains("LoadMVRGDItem mvrgd_imgs_valid_num 50 over range"));
    EXPECT_EQ(info.pkgflx_img_list[19].GetFileName(), "f19");

    // A slot already filled at the next index, or a count set out of range.
    BundleWarden::CBundleWarden other;
    // A slot already valid at index 0 blocks the next flex entry although the count is still 0.
    other.pkginfo.pkgflx_img_list[0].valid = 1;
    EXPECT_EQ(other.LoadImageItem(args, Entry("PKGFLX")), FileCheckErr);
    // A negative count is refused as out of range.
    other.pkginfo.set_valid_mvrgd_imgs_num(-1);
    EXPECT_EQ(other.LoadImageItem(args, Entry("MVRGD")), FileCheckErr);
}

TEST_F(ImageEntries, VirtualImagesAreSkippedButMustBeComplete) {
    TestSupport::LogCapture log;
    // A virtual entry is skipped without parsing its hash, so "not hex" passes; the skip is logged
    // at error level.
    EXPECT_EQ(Load(Entry("VIRTUALIMG_A", "v.bin", 0, "not hex")), 0);
    EXPECT_EQ(log.At(Level::Error), std::vector<std::string>{kPre + "PkgLoadPrimInfo item virtual image skip"});
    Json noHash = Entry("VIRTUALIMG");
    noHash.erase("hash");
    // A missing hash still refuses it, since the entry is checked whole first.
    EXPECT_EQ(Load(noHash), FileCheckErr);
}

TEST_F(ImageEntries, ExternalFlashImagesNeedTheirStorage) {
    TestSupport::LogCapture log;
    // With no storage registered, EFAPP0 reduces to "EF", which is unknown.
    EXPECT_EQ(Load(Sized(Entry("EFAPP0", "ef.bin", 0x30000000), 0x1000)), UnknownExtStorError);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem image ChkStorTypeForExtStor stor_type_str_fr_prim_bt EF failed"));
    // EF0 fails in the reduction itself, before any storage lookup.
    EXPECT_EQ(Load(Entry("EF0")), UnknownExtStorError);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem image ConvPrimBindToEFIdOnly bindtype EF0 failed"));
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 0);

    // A window of 0x10000 bytes at 0x30000000; the entry at its base with size 0x1000 fits.
    AddExtStor(args, "EF", 0x30000000, 0x10000);
    log.clear();
    EXPECT_EQ(Load(Sized(Entry("EFAPP0", "ef.bin", 0x30000000), 0x1000)), 0);
    const CPkgImageItem& item = info.pkgflx_img_list[0];
    EXPECT_EQ(item.GetExtImgFlag(), 1);
    // The bind type gains the "PKGFLX" prefix and the entry is marked external.
    EXPECT_EQ(item.GetBindType(), "PKGFLXEFAPP0");
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem image prim_bindtype convert to PKGFLXEFAPP0"));

    // Without a size limit only the start is checked; outside the area, refused.
    EXPECT_EQ(Load(Entry("EF", "ef2.bin", 0x3000FFFF)), 0);
    EXPECT_EQ(Load(Sized(Entry("EF", "ef3.bin", 0x3000F000), 0x1001)), FileCheckErr);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem ChkExtStorImgAreaLegal EF failed"));
    // The refused ef3 leaves two filed entries, ef.bin and ef2.bin.
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 2);

    // A type that already begins "PKGFLX" is a plain package flex image.
    EXPECT_EQ(Load(Entry("PKGFLXEF", "p.bin", 5)), 0);
    EXPECT_EQ(info.pkgflx_img_list[2].GetExtImgFlag(), 0);
    EXPECT_EQ(info.pkgflx_img_list[2].GetBindType(), "PKGFLXEF");

    // Called directly, the flex loader repeats the storage checks.
    EXPECT_EQ(bw.LoadImgPkgFlxItem(args, Entry("EFID01")), UnknownExtStorError);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem image stor_type_str_fr_prim_bt EFID01 not match any ext stor failed"));
}

TEST_F(ImageEntries, ABadHashLeavesTheSlotUntouched) {
    const std::string shortHash(63, 'a');
    for (const char* type : {"BL", "PKGFLX", "MVRGD"}) {
        // A 63-character hash makes LoadImageItem throw std::invalid_argument for all three kinds
        // instead of returning a code.
        EXPECT_THROW(Load(Entry(type, "new.bin", 0x99, shortHash)), std::invalid_argument) << type;
    }
    // The throw comes before any field is stored, so each slot stays empty with no address.
    for (const CPkgImageItem* item : {&info.bl_image, &info.pkgflx_img_list[0], &info.mvrgd_img_list[0]}) {
        EXPECT_EQ(item->valid, 0);
        EXPECT_EQ(item->GetFileName(), "");
        EXPECT_FALSE(item->GetAddr().has_value());
    }
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num() + info.get_valid_mvrgd_imgs_num(), 0);
}

TEST_F(ImageEntries, TheDataLoaderTakesOnlyDataEntries) {
    TestSupport::LogCapture log;
    // PKGFLX is no data type, so LoadMVRGDItem refuses it, while MVRGDX, beginning with MVRGD, is
    // taken.
    EXPECT_EQ(bw.LoadMVRGDItem(args, Entry("PKGFLX")), FileCheckErr);
    EXPECT_EQ(log.At(Level::Error), std::vector<std::string>{kPre + "LoadMVRGDItem item bindtype not valid,  PKGFLX "});
    EXPECT_EQ(bw.LoadMVRGDItem(args, Entry("MVRGDX")), 0);
    EXPECT_TRUE(log.Contains("LoadMVRGDItem 0 img.bin MVRGDX"));
}

} // namespace
