// Header files: names, the burn flows' load-or-generate, the genimghd tool's
// forced generation, and the refusal of short head files.
#include "ImageInfoTestUtil.h"

#include "SharedDefs/ErrorCodes.h"

#include <functional>

using namespace Image;
using namespace ImgPrepTest;

namespace {

// Files in a folder other than the given ones: temporaries left behind.
std::vector<std::string> Others(const TempDir& dir, std::initializer_list<std::string> known) {
    // Entries are compared as full path strings, so a known file must be spelled exactly as
    // dir.Path returns it.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        std::string p = e.path().string();
        if (std::find(known.begin(), known.end(), p) == known.end()) out.push_back(p);
    }
    return out;
}

class ImageInfoHeadFile : public ::testing::Test {
protected:
    // A 1000-byte body at system.img, with DKB as the image id and the system burn address set.
    void SetUp() override {
        WriteFile(body, Body(1000));
        args = BaseArgs();
        args.imgid = DKBIDENTIFIER;
        args.sysburnaddr = 0x00840000;
    }

    TempDir dir;
    // Members are initialised in declaration order, so dir must stay declared before body and
    // headbin, which call dir.Path.
    std::string body = dir.Path("system.img");
    std::string headbin = dir.Path("system_head.bin");
    SharedDefs::ParaArgs args;
};

} // namespace

// The head name is the body path with its last extension dropped, plus "_head.bin". In
// "app.final.bin" only ".bin" goes. A leading dot as in ".hidden" is kept, and the dot in the
// folder "cfg.d" is not taken. "a..b" loses ".b" and leaves "a.", "..", stays whole, and an empty
// path gives "_head.bin".
TEST(ImageInfoHeadFileName, Table) {
    struct Case {
        const char* body;
        const char* head;
    } cases[] = {
        {"images/ap_boot.bin", "images/ap_boot_head.bin"},
        {"images/system.img", "images/system_head.bin"},
        {"images/system", "images/system_head.bin"},
        {"images/app.final.bin", "images/app.final_head.bin"},
        {"images/.hidden", "images/.hidden_head.bin"},
        {"cfg.d/app", "cfg.d/app_head.bin"},
        {"a..b", "a._head.bin"},
        {"..", ".._head.bin"},
        {"", "_head.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeadBinPathFor(c.body), c.head) << c.body;
}

TEST_F(ImageInfoHeadFile, GenheadWritesTheHeaderFileOnce) {
    args.genhead = 1;
    ImageInfo rec = MakeRecord("system", body);
    // With genhead 1 the header bytes are written to system_head.bin beside the body, and that
    // path becomes the head path.
    ASSERT_EQ(rec.GenImghd(args), 0);
    EXPECT_EQ(ReadBytes(headbin), rec.GetImghd()->to_bytes());
    EXPECT_EQ(rec.GetHeadPath(), headbin);
    EXPECT_EQ(rec.GetGenImgHdFlag(), 1);
    // Afterwards the folder holds exactly the body and the head file.
    EXPECT_TRUE(Others(dir, {body, headbin}).empty()) << "temporary file left behind";

    // An existing header file is replaced whole.
    WriteFile(headbin, Bytes(5000, 0xCC));
    // GenImghd runs again although the flag is already 1. The 5000-byte file is replaced whole, so
    // none of its trailing 0xCC bytes survive past the header.
    ASSERT_EQ(rec.GenImghd(args), 0);
    EXPECT_EQ(ReadBytes(headbin), rec.GetImghd()->to_bytes());
}

TEST_F(ImageInfoHeadFile, WithoutGenheadNoFileAndStillOncePerRecord) {
    // genhead 0 and genhead unset must behave the same way.
    for (std::optional<std::int64_t> genhead : {std::optional<std::int64_t>(0), std::optional<std::int64_t>()}) {
        SCOPED_TRACE(genhead ? "genhead 0" : "no genhead");
        args.genhead = genhead;
        ImageInfo rec = MakeRecord("system", body);
        ASSERT_EQ(rec.GenImghd(args), 0);
        EXPECT_FALSE(fs::exists(headbin));
        EXPECT_EQ(rec.GetHeadPath(), "");
        // The header is made once; burns after the first reuse it.
        EXPECT_EQ(rec.GetGenImgHdFlag(), 1);
    }
}

// A flex record ignores its configured head file and genhead. The header is generated, the 10-byte
// file is not read, and no head file is written or changed.
TEST_F(ImageInfoHeadFile, FlexImagesAreGeneratedNeverLoadedOrWritten) {
    std::string headfile = dir.Path("flex_head.bin");
    WriteFile(headfile, Bytes(10, 0)); // would be refused if it were read
    args.genhead = 1;
    args.imgid = FLEXIDENTIFIER;
    ImageInfo rec = MakeRecord("flexfile0", body, headfile);
    ASSERT_EQ(rec.GenImghd(args), 0);
    EXPECT_EQ(rec.GetGenImgHdFlag(), 1);
    EXPECT_EQ(rec.GetImghd()->imgbody.imageid, FLEXIDENTIFIER);
    EXPECT_FALSE(fs::exists(headbin));
    EXPECT_EQ(ReadBytes(headfile), Bytes(10, 0));
}

// A configured head file is taken as stored, and its extra bytes beyond the header are dropped.
// Even with genhead 1, no system_head.bin is written.
TEST_F(ImageInfoHeadFile, ConfiguredHeadFileIsUsedAsStored) {
    ImageHead stored;
    stored.imgbody.SetIdentifier(DKBIDENTIFIER);
    stored.imgbody.SetSign(Bytes(64, 9));
    stored.UpdateGpp();
    Bytes bytes = stored.to_bytes();
    bytes.insert(bytes.end(), 3, 0xEE); // trailing bytes are ignored
    std::string headfile = dir.Path("given_head.bin");
    WriteFile(headfile, bytes);
    args.genhead = 1;
    ImageInfo rec = MakeRecord("system", body, headfile);
    ASSERT_EQ(rec.GenImghd(args), 0);
    EXPECT_EQ(rec.GetImghd()->to_bytes(), stored.to_bytes());
    EXPECT_EQ(rec.GetGenImgHdFlag(), 1);
    EXPECT_FALSE(fs::exists(headbin));
}

// For bootld2 only the low 24 bits of reserved1 vary. Low24 0 passes only without the check flag,
// 0x10 passes either way, and 0x800100 fails even without the flag.
TEST_F(ImageInfoHeadFile, SecondBootloaderHeadAddressCheck) {
    struct Case {
        std::uint32_t low24;
        int checkflag;
        int ret;
    } cases[] = {
        {0, 0, 0}, {0, 1, SharedDefs::FileCheckErr}, {0x10, 0, 0}, {0x10, 1, 0},
        // The normal header's mark, as header generation writes it: no head
        // address, checked only when asked.
        {0x800000, 0, 0}, {0x800000, 1, SharedDefs::FileCheckErr},
        // Bit 23 beside other bits is no such mark: an address with bit 31 set.
        {0x800100, 0, SharedDefs::FileCheckErr},
    };
    std::string headfile = dir.Path("bl2_head.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.low24 << " flag " << c.checkflag);
        ImageHead h;
        h.imgbody.SetIdentifier(OBSIDENTIFIER);
        // The top byte 0xAB is fixed, so each case changes only the low 24 bits.
        h.reserved1 = 0xAB000000 | c.low24;
        WriteFile(headfile, h.to_bytes());
        ImageInfo rec = MakeRecord("bootld2", body, headfile);
        rec.SetBl2HdAddrChkFlag(c.checkflag);
        auto before = rec.GetImghd();
        EXPECT_EQ(rec.GenImghd(args), c.ret);
        // A refused header leaves the flag at 0 and the published header pointer unchanged.
        EXPECT_EQ(rec.GetGenImgHdFlag(), c.ret == 0 ? 1 : 0);
        if (c.ret != 0) {
            EXPECT_EQ(rec.GetImghd(), before);
        }
    }
}

// Every path that reads a header file refuses one shorter than a header or
// than the package it announces, before the record changes.
TEST_F(ImageInfoHeadFile, ShortHeadFilesAreRefusedEverywhere) {
    ImageHead withPkg;
    withPkg.UpdateGpp();
    Bytes cutPkg = withPkg.to_bytes();
    // The package takes 320 - 272 = 48 bytes, as the bootloader header sizes show, so keeping 272
    // + 47 cuts it one byte short.
    cutPkg.resize(272 + 47);
    Bytes hugeAnnounce = ImageHead().to_bytes();
    // These eight bytes are overwritten so that the header announces a package far larger than the
    // 272-byte file.
    hugeAnnounce[256] = 0x48; hugeAnnounce[257] = 0x54; hugeAnnounce[258] = 0x50; hugeAnnounce[259] = 0x4F;
    hugeAnnounce[260] = 0xFF; hugeAnnounce[261] = 0xFF; hugeAnnounce[262] = 0xFF; hugeAnnounce[263] = 0xFF;
    // The four refused inputs are an empty file, one byte under a header, a cut package, and a
    // huge announcement.
    const Bytes shortFiles[] = {Bytes(), Bytes(271, 0), cutPkg, hugeAnnounce};

    std::string headfile = dir.Path("cfg_head.bin");
    for (const auto& bad : shortFiles) {
        SCOPED_TRACE(bad.size());
        WriteFile(headfile, bad);
        struct Entry {
            const char* name;
            const char* type;
            std::function<int(ImageInfo&)> call;
        } entries[] = {
            {"GenImghd", "system", [&](ImageInfo& r) { return r.GenImghd(args); }},
            {"GenAgImghd", "agentboot", [&](ImageInfo& r) { return r.GenAgImghd(args); }},
            {"LoadImageFile", "system", [&](ImageInfo& r) { return r.LoadImageFile(args); }},
            {"GenImgHdBufFRSign", "system", [&](ImageInfo& r) { return r.GenImgHdBufFRSign(args); }},
        };
        for (auto& e : entries) {
            SCOPED_TRACE(e.name);
            // The file is given as both head path and raw header path, so every call reads it
            // whichever source it uses.
            ImageInfo rec = MakeRecord(e.type, body, headfile, headfile);
            auto before = rec.GetImghd();
            // Each call must refuse with FileCheckErr and leave header, data and flag as they
            // were.
            EXPECT_EQ(e.call(rec), SharedDefs::FileCheckErr);
            EXPECT_EQ(rec.GetImghd(), before);
            EXPECT_EQ(rec.GetData(), nullptr);
            EXPECT_EQ(rec.GetGenImgHdFlag(), 0);
        }
    }
}

TEST_F(ImageInfoHeadFile, MissingOrUnreadableHeadFile) {
    ImageInfo rec = MakeRecord("system", body, dir.Path("nothere.bin"));
    // A missing file and a folder in its place both give FileNotExistErr.
    EXPECT_EQ(rec.GenImghd(args), SharedDefs::FileNotExistErr);
    fs::create_directory(dir.Path("adir"));
    rec = MakeRecord("system", body, dir.Path("adir"));
    EXPECT_EQ(rec.GenImghd(args), SharedDefs::FileNotExistErr);
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);
}

TEST_F(ImageInfoHeadFile, ForcedGenerationOutputs) {
    // A writable head path is the output; headpath stays.
    std::string out = dir.Path("out_head.bin");
    ImageInfo rec = MakeRecord("system", body, out);
    // Forced generation writes to a writable head path but leaves the header flag at 0, as checked
    // below.
    ASSERT_EQ(rec.GenImghdForce(args), 0);
    EXPECT_EQ(ReadBytes(out), rec.GetImghd()->to_bytes());
    EXPECT_EQ(rec.GetHeadPath(), out);
    EXPECT_FALSE(fs::exists(headbin));
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);

    // A folder, or a path in a missing folder: written beside the body.
    fs::create_directory(dir.Path("adir"));
    // When the head path is a folder or lies in a missing folder, the header is written as
    // system_head.bin beside the body, and the head path is updated to that file.
    for (std::string headpath : {dir.Path("adir"), dir.Path("missing/x_head.bin")}) {
        SCOPED_TRACE(headpath);
        fs::remove(headbin);
        rec = MakeRecord("system", body, headpath);
        ASSERT_EQ(rec.GenImghdForce(args), 0);
        EXPECT_EQ(ReadBytes(headbin), rec.GetImghd()->to_bytes());
        EXPECT_EQ(rec.GetHeadPath(), headbin);
    }

    // Flex images: nothing generated or written.
    fs::remove(headbin);
    args.imgid = FLEXIDENTIFIER;
    rec = MakeRecord("flexfile1", body);
    auto before = rec.GetImghd();
    // For a flex record the forced call still returns 0, but the header pointer is unchanged and
    // nothing is written.
    EXPECT_EQ(rec.GenImghdForce(args), 0);
    EXPECT_EQ(rec.GetImghd(), before);
    EXPECT_FALSE(fs::exists(headbin));
}

// Forced generation from a signed raw header keeps the 64 signature bytes at offset 128.
TEST_F(ImageInfoHeadFile, ForcedGenerationFromSignedRawHeader) {
    ImageHead raw;
    raw.imgbody.SetSign(Bytes(64, 0x31));
    std::string rawfile = dir.Path("raw.bin");
    WriteFile(rawfile, raw.to_bytes());
    std::string out = dir.Path("out_head.bin");
    ImageInfo rec = MakeRecord("system", body, out, rawfile);
    ASSERT_EQ(rec.GenImghdForce(args), 0);
    Bytes written = ReadBytes(out);
    EXPECT_EQ(Slice(written, 128, 64), Bytes(64, 0x31));
    // These are the SetUp system burn address 0x00840000 in little-endian order.
    EXPECT_EQ(Slice(written, 68, 4), (Bytes{0x00, 0x00, 0x84, 0x00}));
}

TEST_F(ImageInfoHeadFile, LoadImghdParsesTheLoadedFront) {
    ImageHead stored;
    stored.imgbody.SetHashValue(DigestField(ReadBytes(body), false));
    std::string headfile = dir.Path("given_head.bin");
    WriteFile(headfile, stored.to_bytes());
    ImageInfo rec = MakeRecord("system", body, headfile);
    // LoadImghd throws while nothing is loaded. After LoadImageFile it parses the header from the
    // front of the loaded data, which matches the stored file.
    EXPECT_THROW(rec.LoadImghd(), std::runtime_error); // nothing loaded yet
    ASSERT_EQ(rec.LoadImageFile(args), 0);
    rec.LoadImghd();
    EXPECT_EQ(rec.GetImghd()->to_bytes(), stored.to_bytes());
}
