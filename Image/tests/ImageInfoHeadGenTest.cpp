// Header generation and signing, and headers from a signed raw header.
#include "ImageInfoTestUtil.h"

#include "CurveKeys/Ecdsa.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyPair.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"

using namespace Image;
using namespace ImgPrepTest;

namespace {

class ImageInfoHeadGen : public ::testing::Test {
protected:
    // A 3000-byte body, with bootloader and system burn addresses configured. No keys are
    // configured, so generated headers are unsigned unless a test sets keys.
    void SetUp() override {
        WriteFile(body, Body(3000));
        args = BaseArgs();
        args.sysburnaddr = 0x00840000;
        args.blburnaddr = 0x00800000;
    }

    // A key pair in PEM files (pair mode) on the configured curve.
    void MakePair(const std::string& priv, const std::string& pub) {
        CurveKeys::KeyArgs k;
        k.curve_type = args.curve_type;
        // A fatal failure in this void helper only returns from the helper, and the calling test
        // carries on.
        ASSERT_EQ(CurveKeys::GenKeyPairGeneral(k, priv, pub), 0);
    }

    ImageInfo::HeadPtr Generate(const char* type, std::uint32_t id, int expect = 0) {
        // Each call builds a fresh record, so headers from earlier calls are never reused. The
        // returned pointer stays readable after later calls, which
        // MissingBodyAndPublishedSnapshots relies on.
        rec = MakeRecord(type, body);
        args.imgid = id;
        // EXPECT rather than ASSERT, so a wrong code still returns the header that was published.
        EXPECT_EQ(rec.GenImgHdBuf(args), expect);
        return rec.GetImghd();
    }

    TempDir dir;
    std::string body = dir.Path("img.bin");
    SharedDefs::ParaArgs args;
    ImageInfo rec;
};

} // namespace

// With no key, the signature and public key fields stay zero. hashv is the body digest and hashih
// is the digest of the header's own bytes. Exactly one warning mentions "unsigned".
TEST_F(ImageInfoHeadGen, UnsignedSystemHeaderOnlyWhenNoKeyIsConfigured) {
    TestSupport::LogCapture cap;
    auto h = Generate("system", DKBIDENTIFIER);
    Bytes bytes = h->to_bytes();
    EXPECT_EQ(ToBytes(h->imgbody.hashv), DigestField(ReadBytes(body), false));
    EXPECT_EQ(ToBytes(h->imgbody.ecdsasign), Bytes(64, 0));
    EXPECT_EQ(ToBytes(h->imgbody.pubkey), Bytes(64, 0));
    EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(bytes, false));
    EXPECT_EQ(h->imgbody.imageid, DKBIDENTIFIER);
    EXPECT_EQ(h->imgbody.burnaddr, 0x00840000u);
    EXPECT_EQ(h->imgbody.imagesize, 3000u);
    const auto warnings = cap.At(Journal::Level::Warning);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("unsigned") != std::string::npos; }),
              1);
}

// Each case configures a key that cannot sign. The call must return the listed code, publish no
// header, and log a line naming the bad file, or the option name when nothing is configured.
TEST_F(ImageInfoHeadGen, AConfiguredKeyThatCannotSignRefusesTheHeader) {
    MakePair(dir.Path("blpriv.pem"), dir.Path("blpub.pem"));
    MakePair(dir.Path("apppriv.pem"), dir.Path("apppub.pem"));
    std::filesystem::create_directory(dir.Path("folder.pem"));
    WriteFile(dir.Path("junk.pem"), "not a key\n");
    struct Case {
        const char* what;
        int union_;
        std::string priv, pub, keyfile;
        std::uint32_t id;
        int code;
        std::string named; // the file the error line names
    };
    // This file is never created.
    const std::string missing = dir.Path("privkeyfilebl_misspelt.pem");
    const Case cases[] = {
        {"missing union key", 1, "", "", dir.Path("missing.key"), DKBIDENTIFIER, SharedDefs::FileNotExistErr,
         dir.Path("missing.key")},
        {"missing private key", 0, missing, dir.Path("blpub.pem"), "", OBMIDENTIFIER, SharedDefs::FileNotExistErr,
         missing},
        {"private key not configured", 0, "", dir.Path("blpub.pem"), "", OBMIDENTIFIER,
         SharedDefs::FileNotExistErr, "privkeyfilebl"},
        {"a folder", 0, dir.Path("folder.pem"), dir.Path("blpub.pem"), "", OBMIDENTIFIER, SharedDefs::FileCheckErr,
         dir.Path("folder.pem")},
        {"not a key", 0, dir.Path("junk.pem"), dir.Path("blpub.pem"), "", OBMIDENTIFIER, SharedDefs::FileCheckErr,
         dir.Path("junk.pem")},
        {"key of another curve", 1, "", "", dir.Path("app224.key"), DKBIDENTIFIER, SharedDefs::FileCheckErr,
         dir.Path("app224.key")},
    };
    CurveKeys::KeyArgs k224;
    k224.curve_type = "curve_224";
    // This union key is on curve_224 while args keep the default curve, which gives the
    // wrong-curve case.
    ASSERT_EQ(CurveKeys::GenKeyUnionGeneral(k224, dir.Path("app224.key")), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        args.use_key_union = c.union_;
        (c.id == OBMIDENTIFIER ? args.privkeyfilebl : args.privkeyfile) = c.priv;
        (c.id == OBMIDENTIFIER ? args.pubkeyfilebl : args.pubkeyfile) = c.pub;
        args.keyfile = c.keyfile;
        rec = MakeRecord(c.id == OBMIDENTIFIER ? "bootloader" : "system", body);
        const auto before = rec.GetImghd();
        args.imgid = c.id;
        TestSupport::LogCapture cap;
        EXPECT_EQ(rec.GenImgHdBuf(args), c.code);
        EXPECT_EQ(rec.GetImghd(), before) << "no unsigned header is published";
        EXPECT_TRUE(cap.Contains(c.named));
        // args are reset after each case, so one case's key settings do not carry into the next.
        args = BaseArgs();
    }
}
TEST_F(ImageInfoHeadGen, BodyReadInChunksIsHashedWhole) {
    // Longer than several read chunks, and not a multiple of one.
    const std::size_t size = 600 * 1024 + 3;
    WriteFile(body, Body(size));
    for (bool is224 : {false, true}) {
        SCOPED_TRACE(is224);
        args.curve_type = is224 ? "curve_224" : "curve_256";
        auto h = Generate("system", DKBIDENTIFIER);
        // The header digest equals the whole-file digest on both curves, so reading in chunks
        // neither skips nor repeats bytes.
        EXPECT_EQ(ToBytes(h->imgbody.hashv), DigestField(ReadBytes(body), is224));
        EXPECT_EQ(h->imgbody.imagesize, size);
    }
}


// The bootloader is signed with the bootloader private key, and its pubkey field carries the
// application public key, on both curves.
TEST_F(ImageInfoHeadGen, BootloaderSignedWithBlKeyCarriesTheApplicationKey) {
    for (const char* curve : {"curve_256", "curve_224"}) {
        SCOPED_TRACE(curve);
        args.curve_type = curve;
        const bool is224 = std::string(curve) == "curve_224";
        TempDir keys;
        MakePair(keys.Path("blpriv.pem"), keys.Path("blpub.pem"));
        MakePair(keys.Path("apppriv.pem"), keys.Path("apppub.pem"));
        args.privkeyfilebl = keys.Path("blpriv.pem");
        args.pubkeyfilebl = keys.Path("blpub.pem");
        args.pubkeyfile = keys.Path("apppub.pem");

        auto h = Generate("bootloader", OBMIDENTIFIER);
        // The sha224 flag bit is set only on curve_224.
        EXPECT_EQ(h->reserved0.byte0_bit7_is_sha224, is224 ? 1 : 0);
        Bytes field = ToBytes(h->imgbody.hashv);
        EXPECT_EQ(field, DigestField(ReadBytes(body), is224));
        EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(h->to_bytes(), is224));

        const auto& c = CurveKeys::CurveByType(curve);
        const std::size_t w = static_cast<std::size_t>(c.num_bytes);
        Bytes sign = ToBytes(h->imgbody.ecdsasign);
        // The signature takes 2*w bytes, where w is the curve's byte width, and the remaining 64 -
        // 2*w bytes of the field are zero.
        EXPECT_EQ(Slice(sign, 2 * w, 64 - 2 * w), Bytes(64 - 2 * w, 0));
        CurveKeys::KeyArgs k;
        k.curve_type = curve;
        auto blpub = CurveKeys::GetPubkeyGeneral(k, keys.Path("blpub.pem"));
        auto apppub = CurveKeys::GetPubkeyGeneral(k, keys.Path("apppub.pem"));
        ASSERT_TRUE(blpub && apppub);
        CurveKeys::PublicKey verifier(c, *blpub);
        // The first 2*w bytes verify as a signature over the hashv field with the bootloader
        // public key.
        EXPECT_TRUE(CurveKeys::VerifyDigest(verifier, field, Slice(sign, 0, 2 * w)));
        Bytes pubfield = *apppub;
        // The application public key is zero-padded to the 64-byte field.
        pubfield.resize(64, 0);
        EXPECT_EQ(ToBytes(h->imgbody.pubkey), pubfield);

        // A configured application key file that is gone refuses the
        // header; one that is not configured leaves its field empty.
        std::filesystem::remove(keys.Path("apppub.pem"));
        // The pubkey file is still configured but removed, so the header is refused with
        // FileNotExistErr.
        Generate("bootloader", OBMIDENTIFIER, SharedDefs::FileNotExistErr);
        args.pubkeyfile = "";
        h = Generate("bootloader", OBMIDENTIFIER);
        EXPECT_NE(ToBytes(h->imgbody.ecdsasign), Bytes(64, 0));
        EXPECT_EQ(ToBytes(h->imgbody.pubkey), Bytes(64, 0));
    }
}

TEST_F(ImageInfoHeadGen, UnionKeySignsTheSystemImage) {
    // In union mode the system image is signed from one key file. Its first 64 bytes serve as the
    // public key for verification, and the header's pubkey field stays zero.
    args.use_key_union = 1;
    args.keyfile = dir.Path("app.key");
    CurveKeys::KeyArgs k;
    ASSERT_EQ(CurveKeys::GenKeyUnionGeneral(k, args.keyfile), 0);
    auto h = Generate("system", DKBIDENTIFIER);
    Bytes key = ReadBytes(args.keyfile);
    CurveKeys::PublicKey pub(CurveKeys::CurveByType("curve_256"), Slice(key, 0, 64));
    EXPECT_TRUE(CurveKeys::VerifyDigest(pub, ToBytes(h->imgbody.hashv), ToBytes(h->imgbody.ecdsasign)));
    EXPECT_EQ(ToBytes(h->imgbody.pubkey), Bytes(64, 0));
}

TEST_F(ImageInfoHeadGen, BurnAddressControlsAndMarks) {
    // CP system without a caller's burn address: address 0.
    auto h = Generate("cp_system", CPBIDENTIFIER);
    // The cp_system record has no burn address of its own, and the caller gave none.
    EXPECT_EQ(h->imgbody.burnaddr, 0u);

    // The caller's address wins, and sets the dribble bits.
    args.burnaddr = 0x00812000;
    args.dribble_dld_en = 1;
    h = Generate("system", DKBIDENTIFIER);
    EXPECT_EQ(h->imgbody.burnaddr, 0x00812000u);
    EXPECT_EQ(h->reserved0.byte0_bit1_dribble_dld_en, 1);
    EXPECT_EQ(h->reserved0.byte0_bit1_dribble_cur_valid, 1);
    args.burnaddr.reset();

    // Bootloader: boot ROM download-upgrade control with waits 3 and 7.
    args.dld_upg_ctrl_valid = 1;
    args.dld_upg_connwait_100ms_cnt = 3;
    args.dld_upg_ctrlwait_100ms_cnt = 7;
    h = Generate("bootloader", OBMIDENTIFIER);
    // The four bytes at offset 80 hold the waits 3 and 7 at bytes 81 and 82. The last byte is 5 +
    // 15 + 3 + 7 = 30.
    EXPECT_EQ(Slice(h->to_bytes(), 80, 4), (Bytes{0xF5, 3, 7, 5 + 15 + 3 + 7}));
    args.dld_upg_ctrl_valid = 0;
    h = Generate("bootloader", OBMIDENTIFIER);
    // With the control marked invalid, all four bytes are zero.
    EXPECT_EQ(Slice(h->to_bytes(), 80, 4), Bytes(4, 0));

    // Second bootloader record: RAM header mark whatever the caller's id.
    h = Generate("bootld2", OBSIDENTIFIER);
    EXPECT_EQ(h->reserved1 & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(h->imgbody.imageid, OBSIDENTIFIER);
    // No key is configured, so the bootld2 signature stays zero.
    EXPECT_EQ(ToBytes(h->imgbody.ecdsasign), Bytes(64, 0));
    EXPECT_EQ(h->imgbody.burnaddr, 0u); // no [bootld2] burnaddr

    // Without a caller's address each of these takes its own section's.
    args.blburnaddr = 0x800000;
    args.bl2burnaddr = 0x810000;
    args.sysburnaddr = 0x820000;
    // With no caller address, bootloader, bootld2 and system each take their own configured
    // address, and cp_system still gets 0.
    EXPECT_EQ(Generate("bootloader", OBMIDENTIFIER)->imgbody.burnaddr, 0x800000u);
    EXPECT_EQ(Generate("bootld2", OBSIDENTIFIER)->imgbody.burnaddr, 0x810000u);
    EXPECT_EQ(Generate("system", DKBIDENTIFIER)->imgbody.burnaddr, 0x820000u);
    EXPECT_EQ(Generate("cp_system", CPBIDENTIFIER)->imgbody.burnaddr, 0u);
    args.blburnaddr.reset();
    args.bl2burnaddr.reset();
    args.sysburnaddr.reset();

    // Patch package only for bootloaders; no baud word in generated headers.
    args.gpppkg = 1;
    args.agbaud = 921600;
    // gpppkg leaves the system header at 272 bytes. The bootloader grows to 320 with its 48-byte
    // package, and hashih covers all 320 bytes.
    EXPECT_EQ(Generate("system", DKBIDENTIFIER)->lenth(), 272u);
    h = Generate("bootloader", OBMIDENTIFIER);
    EXPECT_EQ(h->lenth(), 320u);
    // agbaud is set, but generated headers leave the baud word zero.
    EXPECT_EQ(h->ctlinfo.baudratectrl, 0);
    EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(h->to_bytes(), false));
}

TEST_F(ImageInfoHeadGen, UnknownCurveTypeFailsOnlyWhenSigning) {
    args.curve_type = "curve_384";
    // An unknown curve is accepted for an unsigned header, and the body is hashed as with
    // curve_256 (is224 false).
    auto h = Generate("system", DKBIDENTIFIER);
    EXPECT_EQ(ToBytes(h->imgbody.hashv), DigestField(ReadBytes(body), false));

    args.curve_type = "curve_256";
    MakePair(dir.Path("priv.pem"), dir.Path("pub.pem"));
    args.privkeyfile = dir.Path("priv.pem");
    args.pubkeyfile = dir.Path("pub.pem");
    // The keys are made on curve_256, and the curve is switched only afterwards, so signing meets
    // the unknown curve.
    args.curve_type = "curve_384";
    rec = MakeRecord("system", body);
    auto before = rec.GetImghd();
    args.imgid = DKBIDENTIFIER;
    // Signing with the unknown curve throws invalid_argument rather than returning a code, and the
    // record keeps its old header.
    EXPECT_THROW(rec.GenImgHdBuf(args), std::invalid_argument);
    EXPECT_EQ(rec.GetImghd(), before); // nothing half-built was published
}

TEST_F(ImageInfoHeadGen, MissingBodyAndPublishedSnapshots) {
    auto old = Generate("system", DKBIDENTIFIER);
    Bytes oldBytes = old->to_bytes();
    WriteFile(body, Body(10, 9));
    auto fresh = Generate("system", DKBIDENTIFIER);
    // Regeneration publishes a new object, and the old snapshot's bytes are untouched.
    EXPECT_NE(old, fresh);
    EXPECT_EQ(old->to_bytes(), oldBytes); // a reader's snapshot never changes

    std::filesystem::remove(body);
    // With the body removed, generation fails with FileNotExistErr.
    Generate("system", DKBIDENTIFIER, SharedDefs::FileNotExistErr);
}

// ---- Signed raw header ----------------------------------------------------

namespace {

// Builds a raw header with a fixed digest, signature, public key, size 1234, a valid control word
// and baud word 0x8480. The optional package has its last 8 bytes overwritten with 0x77 so that a
// rebuilt package differs. Extra trailing bytes follow.
Bytes RawHeader(std::uint32_t burnaddr, bool withPackage, std::size_t extra = 0) {
    ImageHead h;
    h.imgbody.SetBurnAddr(burnaddr);
    h.imgbody.SetHashValue(Bytes(32, 0x5A));
    h.imgbody.SetSign(Bytes(64, 0x33));
    h.imgbody.SetPubkey(Bytes(64, 0x44));
    h.imgbody.imagesize = 1234;
    BRDldUpgCtrl ctrl;
    h.imgbody.SetBRDldUpgCtrl(ctrl, 1);
    h.ctlinfo.baudratectrl = 0x8480;
    if (withPackage) h.UpdateGpp();
    Bytes b = h.to_bytes();
    if (withPackage) std::fill(b.end() - 8, b.end(), 0x77); // not the package this system builds
    b.insert(b.end(), extra, 0xEE);
    return b;
}

} // namespace

// The signed content is kept, while the burn address, image id, sha224 flag and hashih are
// refreshed. System takes 0x00840000 from SetUp. cp_system has no configured address and keeps the
// raw header's 0x00123400.
TEST_F(ImageInfoHeadGen, RawHeaderKeepsSignedContentAndRefreshesTheRest) {
    std::string raw = dir.Path("raw.bin");
    Bytes rawBytes = RawHeader(0x00123400, false, 5);
    WriteFile(raw, rawBytes);
    args.curve_type = "curve_224";

    struct Case {
        const char* type;
        std::uint32_t id;
        std::uint32_t burnaddr;
    } cases[] = {{"system", DKBIDENTIFIER, 0x00840000}, {"cp_system", CPBIDENTIFIER, 0x00123400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        rec = MakeRecord(c.type, body, "", raw);
        args.imgid = c.id;
        ASSERT_EQ(rec.GenImgHdBufFRSign(args), 0);
        auto h = rec.GetImghd();
        Bytes out = h->to_bytes();
        EXPECT_EQ(out.size(), 272u); // trailing bytes dropped
        EXPECT_EQ(h->imgbody.burnaddr, c.burnaddr);
        EXPECT_EQ(h->imgbody.imageid, c.id);
        EXPECT_EQ(h->reserved0.byte0_bit7_is_sha224, 1);
        // Digest, signature, key, size, control word and baud word as signed.
        EXPECT_EQ(Slice(out, 76, 8), Slice(rawBytes, 76, 8));
        EXPECT_EQ(Slice(out, 96, 160), Slice(rawBytes, 96, 160));
        EXPECT_EQ(Slice(out, 22, 2), Slice(rawBytes, 22, 2));
        // hashih is recomputed with the 224 digest because args use curve_224.
        EXPECT_EQ(ToBytes(h->hashih), HeadDigestField(out, true));
    }
}

TEST_F(ImageInfoHeadGen, RawHeaderPatchPackageFollowsGpppkg) {
    std::string raw = dir.Path("raw.bin");
    Bytes rawBytes = RawHeader(0x00800000, true);
    WriteFile(raw, rawBytes);
    args.imgid = OBMIDENTIFIER;
    // With gpppkg 0 the raw package is kept, 0x77 tail included. With 1 it is rebuilt, so the tail
    // differs.
    for (int gpppkg : {0, 1}) {
        SCOPED_TRACE(gpppkg);
        args.gpppkg = gpppkg;
        rec = MakeRecord("bootloader", body, "", raw);
        ASSERT_EQ(rec.GenImgHdBufFRSign(args), 0);
        Bytes out = rec.GetImghd()->to_bytes();
        ASSERT_EQ(out.size(), 320u);
        EXPECT_EQ(Slice(out, 312, 8) == Bytes(8, 0x77), gpppkg == 0);
    }
}

TEST_F(ImageInfoHeadGen, RawHeaderFailures) {
    std::string raw = dir.Path("raw.bin");
    rec = MakeRecord("system", body, "", raw);
    args.imgid = DKBIDENTIFIER;
    // The body exists here, so the missing raw header alone gives FileNotExistErr.
    EXPECT_EQ(rec.GenImgHdBufFRSign(args), SharedDefs::FileNotExistErr); // raw header missing
    WriteFile(raw, Bytes(271, 0));
    EXPECT_EQ(rec.GenImgHdBufFRSign(args), SharedDefs::FileCheckErr); // shorter than a header
    Bytes cut = RawHeader(0x00800000, true);
    // 300 bytes is past the 272-byte header but short of the 320 that the package announces.
    cut.resize(300);
    WriteFile(raw, cut);
    EXPECT_EQ(rec.GenImgHdBufFRSign(args), SharedDefs::FileCheckErr); // package cut short
    std::filesystem::remove(body);
    // raw still holds the cut 300-byte header. FileNotExistErr shows that the missing body is
    // reported before the raw header's length is checked.
    EXPECT_EQ(rec.GenImgHdBufFRSign(args), SharedDefs::FileNotExistErr);
    // None of the four failures published a header.
    EXPECT_EQ(rec.GetImghd()->imgbody.hashv, ImageHead().imgbody.hashv); // still the default header
}
