// Body loading, download sizes, the dribble chunk and body verification.
#include "ImageInfoTestUtil.h"

#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Logging.h"

using namespace Image;
using namespace ImgPrepTest;

namespace {

// Every test starts with a fresh 4000-byte body; sysburnaddr 0x00840000 is the same address that
// Prepared gives each record.
class ImageInfoBody : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(body, Body(4000));
        args = BaseArgs();
        args.blburnaddr = 0x00800000;
        args.sysburnaddr = 0x00840000;
    }

    // Returns a record of the given type whose header GenImghd has already made; the test fails if
    // GenImghd does not return 0.
    ImageInfo Prepared(const char* type, std::uint32_t id) {
        ImageInfo rec = MakeRecord(type, body);
        rec.SetBurnAddr(0x00840000);
        args.imgid = id;
        EXPECT_EQ(rec.GenImghd(args), 0);
        return rec;
    }

    TempDir dir;
    std::string body = dir.Path("img.bin");
    SharedDefs::ParaArgs args;
};

} // namespace

TEST_F(ImageInfoBody, LoadImageIsHeaderThenBody) {
    // With gpppkg set, the header carries the package, so it is 320 bytes and every size below is
    // 320 + 4000.
    args.gpppkg = 1;
    ImageInfo rec = Prepared("bootloader", OBMIDENTIFIER);
    ASSERT_EQ(rec.LoadImage(args), 0);
    auto loaded = rec.GetLoaded();
    Bytes expect = loaded.head->to_bytes();
    ASSERT_EQ(expect.size(), 320u);
    Bytes b = ReadBytes(body);
    expect.insert(expect.end(), b.begin(), b.end());
    EXPECT_EQ(*loaded.data, expect);
    EXPECT_EQ(loaded.hdlen, 320u);
    EXPECT_EQ(rec.GetSize(), expect.size());
    EXPECT_EQ(rec.GetLoadedTotalSize(), expect.size());
    EXPECT_EQ(rec.GetLoadImgFlag(), 1);
    EXPECT_EQ(rec.GetTotalSize(), expect.size());
}

TEST_F(ImageInfoBody, LoadedBytesAreHeldOnceAndShared) {
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    ASSERT_EQ(rec.LoadImage(args), 0);
    // The buffers are compared as pointers: a copy of the record shares the loaded buffer rather
    // than holding its own bytes.
    const ImageInfo::DataPtr data = rec.GetData();
    // Every line, and every command's copy of the record, sends this very buffer.
    const ImageInfo perCommand(rec);
    EXPECT_EQ(perCommand.GetData(), data);
    EXPECT_EQ(perCommand.GetLoaded().data, data);
    EXPECT_EQ(rec.GetLoaded().data, data);
}

// The burn refuses an image without a body; no header is made for one, and
// the record has nothing to load.
TEST_F(ImageInfoBody, AnEmptyBodyGetsNoHeader) {
    WriteFile(body, Bytes{});
    ImageInfo rec = MakeRecord("system", body);
    rec.SetBurnAddr(0x00840000);
    args.imgid = DKBIDENTIFIER;
    TestSupport::LogCapture log;
    // A zero-length body stops GenImghd with ImageSizeErr and a log line naming the path;
    // LoadImage then fails and publishes no buffer.
    EXPECT_EQ(rec.GenImghd(args), SharedDefs::ImageSizeErr);
    EXPECT_TRUE(log.Contains("genimghd failed, body " + body + " is empty"));
    EXPECT_NE(rec.LoadImage(args), 0);
    EXPECT_EQ(rec.GetData(), nullptr);
}

TEST_F(ImageInfoBody, MismatchIsNeitherPublishedNorFlagged) {
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    Bytes changed = ReadBytes(body);
    // Flipping one byte after the header was made makes the stored body digest disagree with the
    // file.
    changed[0] ^= 0xFF;
    WriteFile(body, changed);
    EXPECT_EQ(rec.LoadImage(args), SharedDefs::InvalidBodyKeyHashError);
    EXPECT_EQ(rec.GetLoadImgFlag(), 0);
    EXPECT_EQ(rec.GetData(), nullptr);
    std::filesystem::remove(body);
    // Once the body file is gone, the error becomes FileNotExistErr.
    EXPECT_EQ(rec.LoadImage(args), SharedDefs::FileNotExistErr);
}

// A body swapped for a FIFO or a device after its header was made is
// refused at once, with a line naming it.
TEST_F(ImageInfoBody, BodyThatIsNoRegularFile) {
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    std::filesystem::remove(body);
    // The same path as a FIFO, and then as a link to /dev/zero, is refused with FileNotExistErr
    // and no buffer.
    TestSupport::MakeFifo(body);
    TestSupport::LogCapture fifoLog;
    EXPECT_EQ(rec.LoadImage(args), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(fifoLog.Contains("LoadImage failed, src bin body path: " + body + " is a FIFO"));
    std::filesystem::remove(body);
    std::filesystem::create_symlink("/dev/zero", body);
    EXPECT_EQ(rec.LoadImage(args), SharedDefs::FileNotExistErr);
    EXPECT_EQ(rec.GetData(), nullptr);
}

TEST_F(ImageInfoBody, Curve224BodiesAreVerifiedToo) {
    args.curve_type = "curve_224";
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    // With curve_224, the header's body digest is the 28-byte SHA-224 padded in the 32-byte field.
    ASSERT_EQ(ToBytes(rec.GetImghd()->imgbody.hashv), DigestField(ReadBytes(body), true));
    ASSERT_EQ(rec.LoadImage(args), 0);
    EXPECT_EQ(rec.VerifyImage(args), 0);

    const auto loaded = rec.GetData();

    Bytes changed = ReadBytes(body);
    changed[1999] ^= 0x01;
    WriteFile(body, changed);
    EXPECT_EQ(rec.LoadImage(args), SharedDefs::InvalidBodyKeyHashError);
    EXPECT_EQ(rec.GetLoadImgFlag(), 1); // a reload never clears the flag ...
    EXPECT_EQ(rec.GetData(), loaded);   // ... nor replaces verified bytes
}

TEST_F(ImageInfoBody, ExternalSecureHeaderModeChecksOnlyTheSystemAddress) {
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    ASSERT_EQ(rec.LoadImage(args), 0);
    // With extern_sec_head_used set, VerifyImage compares a system record's burn address with
    // sysburnaddr 0x00840000, so moving it to 0x00900000 fails.
    args.extern_sec_head_used = 1;
    args.curve_type = "curve_224"; // the address check takes precedence
    EXPECT_EQ(rec.VerifyImage(args), 0);
    rec.SetBurnAddr(0x00900000);
    EXPECT_EQ(rec.VerifyImage(args), SharedDefs::SecBurnAddrCorruptError);

    ImageInfo bl = Prepared("bootloader", OBMIDENTIFIER);
    args.extern_sec_head_used = 0;
    ASSERT_EQ(bl.LoadImage(args), 0);
    args.extern_sec_head_used = 1;
    bl.SetBurnAddr(0x00900000);
    // A bootloader record at the same moved address still passes.
    EXPECT_EQ(bl.VerifyImage(args), 0);
}

TEST_F(ImageInfoBody, LoadImageFileUsesTheConfiguredHeader) {
    ImageHead h;
    // The head file is built outside the record, with the body's SHA-256 digest and the package.
    h.imgbody.SetHashValue(DigestField(ReadBytes(body), false));
    h.UpdateGpp();
    std::string headfile = dir.Path("img_head.bin");
    WriteFile(headfile, h.to_bytes());
    ImageInfo rec = MakeRecord("system", body, headfile);
    ASSERT_EQ(rec.LoadImageFile(args), 0);
    EXPECT_EQ(rec.GetLoaded().hdlen, 320u);
    EXPECT_EQ(rec.GetSize(), 320u + 4000u);
    // LoadImageFile loads the header and body with hdlen 320, but does not set the load flag.
    EXPECT_EQ(rec.GetLoadImgFlag(), 0);

    h.imgbody.SetHashValue(Bytes(32, 1));
    WriteFile(headfile, h.to_bytes());
    ImageInfo bad = MakeRecord("system", body, headfile);
    // A head whose body digest disagrees is refused, and so is a head path that does not exist.
    EXPECT_EQ(bad.LoadImageFile(args), SharedDefs::InvalidBodyKeyHashError);
    ImageInfo nohead = MakeRecord("system", body, dir.Path("none.bin"));
    EXPECT_EQ(nohead.LoadImageFile(args), SharedDefs::FileNotExistErr);
}

// A pre-made head is checked before the burn as loading will verify it,
// from the body file; a record without a burn address takes the head's, so
// the external secure header mode has nothing to disagree with.
TEST_F(ImageInfoBody, APremadeHeadIsCheckedBeforeTheBurnAsLoadingVerifiesIt) {
    ImageHead h;
    h.imgbody.imageid = DKBIDENTIFIER;
    h.imgbody.burnaddr = 0x00860000;
    h.imgbody.imagesize = 4000;
    h.imgbody.SetHashValue(DigestField(ReadBytes(body), false));
    const std::string headfile = dir.Path("img_head.bin");
    WriteFile(headfile, h.to_bytes());
    ImageHead wrong = h;
    wrong.imgbody.SetHashValue(Bytes(32, 1));

    ImageInfo rec = MakeRecord("system", body, headfile);
    // CheckPremadeHead compares the head's body digest with the body file. With
    // extern_sec_head_used the digest check is skipped, but once the record has its own
    // 0x00840000, the head's 0x00860000 disagrees with it.
    EXPECT_EQ(rec.CheckPremadeHead(args, h), 0);
    EXPECT_EQ(rec.CheckPremadeHead(args, wrong), SharedDefs::InvalidBodyKeyHashError);
    args.extern_sec_head_used = 1;
    EXPECT_EQ(rec.CheckPremadeHead(args, wrong), 0); // no digest in this mode
    rec.SetBurnAddr(0x00840000);
    EXPECT_EQ(rec.CheckPremadeHead(args, h), SharedDefs::SecBurnAddrCorruptError);

    // No burn address of its own: the head's is taken when the head is read.
    ImageInfo bare = MakeRecord("system", body, headfile);
    args.imgid = DKBIDENTIFIER;
    // A record without an address passes, then takes 0x00860000 from the head when GenImghd reads
    // it.
    EXPECT_EQ(bare.CheckPremadeHead(args, h), 0);
    ASSERT_EQ(bare.GenImghd(args), 0);
    EXPECT_EQ(bare.GetBurnAddr(), 0x00860000u);
    ASSERT_EQ(bare.LoadImage(args), 0);
}

TEST_F(ImageInfoBody, TotalSizeAndBodyPath) {
    ImageInfo rec = MakeRecord("system", body);
    // Before any header exists, the total is the fixed 272-byte header plus the body size; with no
    // body path it is 0.
    EXPECT_EQ(rec.GetTotalSize(), 272u + 4000u);
    ImageInfo none = MakeRecord("system", "");
    EXPECT_EQ(none.GetTotalSize(), 0u);

    // A path that does not exist is refused and the old path is kept; a 10-byte file is accepted
    // and the total becomes 272 + 10.
    EXPECT_EQ(rec.ReCfgBodyPath(dir.Path("missing.bin")), SharedDefs::FileNotExistErr);
    EXPECT_EQ(rec.GetBodyPath(), body);
    dir.Write("other.bin", Body(10));
    std::string spaced = dir.Path("other.bin");
    EXPECT_EQ(rec.ReCfgBodyPath(spaced), 0);
    EXPECT_EQ(rec.GetBodyPath(), spaced);
    EXPECT_EQ(rec.GetTotalSize(), 282u);
}

// Each case writes a head file with the dribble bits, burn address and image size. In these cases
// the chunk is nonzero only when both bits are set and the address is off a boundary, and it is
// never more than the image size.
TEST(ImageInfoDribble, FirstChunkLengthTable) {
    struct Case {
        const char* name;
        int en, valid;
        std::uint32_t burnaddr, size;
        std::uint64_t len;
    } cases[] = {
        {"8 KiB past a boundary, 192 KiB", 1, 1, 0x00802000, 192 * 1024, 56 * 1024},
        {"8 KiB past a boundary, 16 KiB", 1, 1, 0x00802000, 16 * 1024, 16 * 1024},
        {"60 KiB past, 32 KiB body", 1, 1, 0x0080F000, 32 * 1024, 32 * 1024},
        {"on a boundary", 1, 1, 0x00810000, 192 * 1024, 0},
        {"enable only", 1, 0, 0x00802000, 192 * 1024, 0},
        {"valid only", 0, 1, 0x00802000, 192 * 1024, 0},
        {"exactly 64 KiB", 1, 1, 0x00802000, 64 * 1024, 56 * 1024},
    };
    TempDir dir;
    std::string headfile = dir.Path("h.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHead h;
        h.reserved0.update_dribble_cfg(c.en, c.valid);
        h.imgbody.SetBurnAddr(c.burnaddr);
        h.imgbody.imagesize = c.size;
        WriteFile(headfile, h.to_bytes());
        ImageInfo rec = MakeRecord("system", dir.Path("b.bin"), headfile);
        // The body is empty, yet GenImghd with a head file succeeds, and the length comes from the
        // head's imagesize.
        dir.Write("b.bin", Bytes{});
        ASSERT_EQ(rec.GenImghd(BaseArgs()), 0);
        EXPECT_EQ(rec.GetImgBodyDldDribLen(), c.len);
    }
    EXPECT_EQ(ImageInfo().GetImgBodyDldDribLen(), 0u); // header never generated
}

TEST_F(ImageInfoBody, GeneratedDribbleBitsGiveTheChunk) {
    args.dribble_dld_en = 1;
    // The chunk follows args.burnaddr, not the record's 0x00840000: 0x00802000 gives the whole
    // 4000-byte body as the chunk, and 0x00810000 gives none.
    args.burnaddr = 0x00802000;
    ImageInfo rec = Prepared("system", DKBIDENTIFIER);
    EXPECT_EQ(rec.GetImgBodyDldDribLen(), 4000u);
    args.burnaddr = 0x00810000;
    rec = Prepared("system", DKBIDENTIFIER);
    EXPECT_EQ(rec.GetImgBodyDldDribLen(), 0u);
}
