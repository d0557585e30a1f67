// The agent image header: built from the body, or loaded from an agent head
// file with the pull-up bit and baud rate applied and the digest renewed.
#include "ImageInfoTestUtil.h"

#include "SharedDefs/ErrorCodes.h"

using namespace Image;
using namespace ImgPrepTest;

namespace {

class ImageInfoAgent : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(body, Body(2048));
        args = BaseArgs();
        args.imgid = OBMIDENTIFIER;
        args.ap_flash_size = 0x400000;
        args.cp_flash_size = 0x200000;
    }

    ImageInfo Record(const std::string& headpath = "") { return MakeRecord("agentboot", body, headpath); }

    TempDir dir;
    std::string body = dir.Path("agent.bin");
    SharedDefs::ParaArgs args;
};

} // namespace

TEST_F(ImageInfoAgent, ControlWordTable) {
    const std::string withCp = "ap_flash,cp_flash";
    struct Case {
        const char* name;
        std::int64_t ap, cp;
        std::optional<std::string> list;
        int ret;
        Bytes word; // header bytes 80..83
    } cases[] = {
        {"cp listed", 0x400000, 0x200000, withCp, 0, {0x26, 0x04, 0x00, 0x0C}},
        {"cp not listed", 0x400000, 0x200000, std::string("ap_flash"), 0, {0xF6, 0x04, 0x00, 0x19}},
        {"no list", 0x400000, 0x200000, std::nullopt, 0, {0xF6, 0x04, 0x00, 0x19}},
        {"cp listed, size 0", 0x400000, 0, withCp, 0, {0xF6, 0x04, 0x00, 0x19}},
        {"ap 4.5 MiB", 0x480000, 0x200000, withCp, SharedDefs::ParameterError, {}},
        {"ap 0", 0, 0x200000, withCp, SharedDefs::ParameterError, {}},
        {"cp 1.5 MiB listed", 0x400000, 0x180000, withCp, SharedDefs::ParameterError, {}},
        {"cp 1.5 MiB not listed", 0x400000, 0x180000, std::nullopt, 0, {0xF6, 0x04, 0x00, 0x19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        args.ap_flash_size = c.ap;
        args.cp_flash_size = c.cp;
        args.opt_storage_list = c.list;
        ImageInfo rec = Record();
        auto before = rec.GetImghd();
        EXPECT_EQ(rec.GenAgImghd(args), c.ret);
        if (c.ret != 0) {
            EXPECT_EQ(rec.GetImghd(), before);
            EXPECT_EQ(rec.GetGenImgHdFlag(), 0);
            continue;
        }
        Bytes out = rec.GetImghd()->to_bytes();
        EXPECT_EQ(Slice(out, 80, 4), c.word);
        EXPECT_EQ(rec.GetGenImgHdFlag(), 1);
    }
}

TEST_F(ImageInfoAgent, BuiltHeaderDigestsBaudAndNoSignature) {
    for (bool is224 : {false, true}) {
        SCOPED_TRACE(is224);
        args.curve_type = is224 ? "curve_224" : "curve_256";
        args.agbaud = 921600;
        args.pullup_qspi = 1;
        ImageInfo rec = Record();
        ASSERT_EQ(rec.GenAgImghd(args), 0);
        auto h = rec.GetImghd();
        Bytes out = h->to_bytes();
        EXPECT_EQ(ToBytes(h->imgbody.hashv), DigestField(ReadBytes(body), is224));
        EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(out, is224));
        EXPECT_EQ(h->reserved0.byte0_bit7_is_sha224, 0); // the agent header keeps the flag clear
        EXPECT_EQ(h->reserved0.byte0_bit0_pullup_qspi, 1);
        EXPECT_EQ(Slice(out, 22, 2), (Bytes{0x00, 0xA4}));
        EXPECT_EQ(h->imgbody.imagesize, 2048u);
        EXPECT_EQ(h->imgbody.burnaddr, 0u);
        EXPECT_EQ(ToBytes(h->GetEcdsaSign()), Bytes(64, 0));
    }
}

TEST_F(ImageInfoAgent, HeadFileRewritesGetAFreshDigest) {
    // An agent head file as another tool signed it: digest correct, no pull-up.
    ImageHead signedHead;
    signedHead.imgbody.SetSign(Bytes(64, 0x21));
    signedHead.UpdateHashIH(1, false);
    std::string headfile = dir.Path("agent_head.bin");
    const Bytes fileBytes = signedHead.to_bytes();
    WriteFile(headfile, fileBytes);

    // Nothing to apply: used exactly as stored.
    ImageInfo rec = Record(headfile);
    ASSERT_EQ(rec.GenAgImghd(args), 0);
    EXPECT_EQ(rec.GetImghd()->to_bytes(), fileBytes);

    // Pull-up 2 and a baud rate: bits set, hash type kept, digest renewed.
    args.pullup_qspi = 2;
    args.agbaud = 115200;
    rec = Record(headfile);
    ASSERT_EQ(rec.GenAgImghd(args), 0);
    auto h = rec.GetImghd();
    Bytes out = h->to_bytes();
    EXPECT_EQ(h->reserved0.byte0_bit0_pullup_qspi, 1);
    EXPECT_EQ(h->ctlinfo.baudratectrl, 0x8480);
    EXPECT_EQ(h->ctlinfo.hashtype, 0xAA);
    EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(out, false));
    EXPECT_EQ(ToBytes(h->GetEcdsaSign()), Bytes(64, 0x21));
    EXPECT_EQ(ReadBytes(headfile), fileBytes); // the file itself is not rewritten

    // A pull-up bit already in the file stays with pullup_qspi 0.
    WriteFile(headfile, out);
    args.pullup_qspi = 0;
    args.agbaud = 0;
    rec = Record(headfile);
    ASSERT_EQ(rec.GenAgImghd(args), 0);
    EXPECT_EQ(rec.GetImghd()->to_bytes(), out);
}

TEST_F(ImageInfoAgent, Failures) {
    std::string headfile = dir.Path("agent_head.bin");
    ImageInfo rec = Record(headfile);
    EXPECT_EQ(rec.GenAgImghd(args), SharedDefs::FileNotExistErr); // head file missing
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);

    WriteFile(headfile, Bytes(200, 0));
    EXPECT_EQ(rec.GenAgImghd(args), SharedDefs::FileCheckErr); // head file too short
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);

    WriteFile(headfile, ImageHead().to_bytes());
    std::filesystem::remove(body);
    EXPECT_EQ(rec.GenAgImghd(args), SharedDefs::FileNotExistErr); // body needed even with a head file
    EXPECT_EQ(rec.GetGenImgHdFlag(), 0);
}
