/*
 * Tests ImageHead, the 272-byte fixed header that grows to 320 bytes when UpdateGpp appends a
 * 48-byte package and announces it in the reserved area at bytes 256 to 271. Parsing reproduces
 * what serialising wrote, including a package cut short by the buffer, and copies share no
 * storage. UpdateHashIH stores a digest over the whole serialised header, package included, with
 * its own field at bytes 32 to 63 zeroed; this is checked against OpenSSL's EVP_Digest. Further
 * tests cover the baud word, the dribble flag bits and the reserved1 word.
 */
#include "Image/ImageHead.h"

#include "SharedDefs/ErrorCodes.h"
#include "TestBytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <stdexcept>

using namespace Image;
using namespace ImageTest;
using SharedDefs::ParameterError;

namespace {

// Offsets used below: control info at 20 to 23 (hash type at byte 20, baud at 22 and 23), flags at
// byte 24, reserved1 at 28 to 31, the digest at 32 to 63, OBMIDENTIFIER's wire bytes at 64 to 67,
// and the reserved area at 256.
const Bytes kNewHead = Cat({
    {0x01, 0, 0, 0x10, 0x48, 0x4D, 0x49, 0x54, 0x07, 0x05, 0x18, 0x20, 0, 0, 0, 0},
    {0x01, 0, 0, 0},
    {0xEE, 0, 0, 0},
    Zeros(8),
    Zeros(32),
    {0x49, 0x4D, 0x42, 0x4F, 0, 0, 0, 0, 0, 0, 0x01, 0x04},
    Zeros(180),
    Zeros(16),
});

Bytes DefaultPackage() {
    Bytes b = {0x31, 0x50, 0x50, 0x47, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    b.resize(48, 0);
    return b;
}

// UpdateGpp also prints the package builder's lines; keep test output quiet.
void EmbedPackage(ImageHead& h) {
    testing::internal::CaptureStdout();
    h.UpdateGpp();
    testing::internal::GetCapturedStdout();
}

// The result is 28 bytes for SHA-224 and 32 for SHA-256, as len reports.
Bytes Digest(const Bytes& data, bool is224) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, is224 ? EVP_sha224() : EVP_sha256(), nullptr);
    return Bytes(md, md + len);
}

// What a receiver checks: the serialised header with its digest field zeroed.
Bytes ZeroDigestField(Bytes bytes) {
    std::fill(bytes.begin() + 32, bytes.begin() + 64, 0);
    return bytes;
}

// A header with something in every part, as image preparation leaves it.
ImageHead FilledHeader() {
    ImageHead h;
    h.reserved0.set_is_sha224(1);
    h.imgbody.SetBurnAddr(0x00812300);
    h.UpdateRsv0DribbleCfg(1);
    BRDldUpgCtrl br;
    br.SetWait100msCnt(7, 9);
    EXPECT_EQ(h.imgbody.SetBRDldUpgCtrl(br, 1), 0);
    h.imgbody.SetIdentifier(OBMIDENTIFIER);
    h.imgbody.SetHashValue(Bytes(32, 0x5A));
    h.imgbody.SetSign(Bytes(64, 0x6B));
    h.imgbody.SetPubkey(Bytes(64, 0x7C));
    h.imgbody.imagesize = 0x2345;
    h.reserved1 = 0x12000000;
    EXPECT_EQ(h.SetBaud(921600), 0);
    return h;
}

} // namespace

TEST(ImageHead, NewHeaderIs272GoldenBytes) {
    ImageHead h;
    EXPECT_EQ(h.to_bytes(), kNewHead);
    EXPECT_EQ(h.lenth(), 272u);
}

TEST(ImageHead, UpdateGppAppendsTheDefaultPackage) {
    ImageHead h;
    EmbedPackage(h);
    Bytes out = h.to_bytes();
    ASSERT_EQ(out.size(), 320u);
    EXPECT_EQ(h.lenth(), 320u);
    // The descriptor names WTPRESERVEDAREAID with size 48 (0x30), the length of the package.
    EXPECT_EQ(Slice(out, 256, 16), Cat({{0x48, 0x54, 0x50, 0x4F, 0x30, 0, 0, 0}, Zeros(8)}));
    EXPECT_EQ(Slice(out, 272, 48), DefaultPackage());
    EmbedPackage(h); // again: same package, same descriptor
    EXPECT_EQ(h.to_bytes(), out);
}

TEST(ImageHead, PackageOnlyWhenAnnounced) {
    ImageHead h;
    EmbedPackage(h);
    // Clearing the announced size, or changing the id, leaves only the fixed 272 bytes in both
    // to_bytes and lenth.
    ImageHead noSize = h;
    noSize.reservearea.ReservedAreaSize = 0;
    EXPECT_EQ(noSize.to_bytes().size(), 272u);
    EXPECT_EQ(noSize.lenth(), 272u);
    ImageHead otherId = h;
    otherId.reservearea.ReservedAreaId = 0x4F505449;
    EXPECT_EQ(otherId.to_bytes().size(), 272u);
    EXPECT_EQ(otherId.lenth(), 272u);
}

TEST(ImageHead, ParseThenSerialiseRoundTrips) {
    ImageHead src = FilledHeader();
    EmbedPackage(src);
    src.UpdateHashIH(2, true);
    const Bytes bytes = src.to_bytes();
    ASSERT_EQ(bytes.size(), 320u);

    ImageHead parsed;
    parsed.from_bytes(Cat({bytes, Bytes{0xDE, 0xAD}})); // trailing bytes are ignored
    EXPECT_EQ(parsed.to_bytes(), bytes);
    EXPECT_EQ(parsed.lenth(), 320u);
    EXPECT_EQ(parsed.imgbody.burnaddr, 0x00812300u);
    EXPECT_EQ(parsed.GetBaud(), 0xA400);
    EXPECT_EQ(parsed.reserved0.get_is_sha224(), 1);

    ImageHead plain;
    ImageHead fromPlain;
    fromPlain.from_bytes(plain.to_bytes());
    EXPECT_EQ(fromPlain.to_bytes(), kNewHead);
}

TEST(ImageHead, TruncatedPackageIsTakenAsFarAsTheBufferGoes) {
    ImageHead src;
    EmbedPackage(src);
    const Bytes full = src.to_bytes();
    // 300 bytes is the fixed 272 plus 28 bytes of the 48-byte package.
    const Bytes cut(full.begin(), full.begin() + 300);

    ImageHead h;
    h.from_bytes(cut);
    ASSERT_TRUE(h.gpppkg.has_value());
    EXPECT_EQ(h.gpppkg->size(), 28u);
    EXPECT_EQ(h.lenth(), 300u);
    EXPECT_EQ(h.to_bytes(), cut);
}

TEST(ImageHead, ShortBufferFailsAndChangesNothing) {
    ImageHead h = FilledHeader();
    const Bytes before = h.to_bytes();
    // A buffer one byte short of the fixed 272 throws before anything in h is replaced.
    EXPECT_THROW(h.from_bytes(Slice(kNewHead, 0, 271)), std::out_of_range);
    EXPECT_EQ(h.to_bytes(), before);
}

TEST(ImageHead, CopiesShareNothing) {
    ImageHead a;
    EmbedPackage(a);
    // The test changes the copy's package and body hash; a's serialised bytes must stay as they
    // were.
    ImageHead b = a;
    ASSERT_TRUE(b.gpppkg.has_value());
    (*b.gpppkg)[0] = 0xFF;
    b.imgbody.SetHashValue(Bytes(32, 1));
    EXPECT_EQ(Slice(a.to_bytes(), 272, 48), DefaultPackage());
    EXPECT_EQ(Slice(a.to_bytes(), 96, 32), Zeros(32));
}

TEST(ImageHead, UpdateHashIHMatchesAnIndependentDigest) {
    // Hash type 1 writes 0xAA and type 2 writes 0xDD at byte 20; types 0 and 3 leave the default
    // 0xEE. is224 selects the digest, with a 28-byte SHA-224 padded by four zeros.
    const struct {
        int hashtype;
        bool is224;
        std::uint8_t typeByte;
    } cases[] = {
        {1, false, 0xAA},
        {2, true, 0xDD},
        {0, false, 0xEE},
        {3, true, 0xEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hashtype);
        ImageHead h = FilledHeader();
        EmbedPackage(h);
        h.UpdateHashIH(c.hashtype, c.is224);
        const Bytes out = h.to_bytes();
        EXPECT_EQ(out[20], c.typeByte);
        Bytes expect = Digest(ZeroDigestField(out), c.is224);
        expect.resize(32, 0);
        EXPECT_EQ(Slice(out, 32, 32), expect);

        // The result is the same because the digest field is zeroed before hashing, so the old
        // digest never feeds in.
        h.UpdateHashIH(c.hashtype, c.is224); // unchanged header, same digest
        EXPECT_EQ(h.to_bytes(), out);
    }
}

TEST(ImageHead, HeaderDigestCoversThePackage) {
    ImageHead h;
    EmbedPackage(h);
    h.UpdateHashIH(1, false);
    const Bytes first = Slice(h.to_bytes(), 32, 32);
    (*h.gpppkg)[47] = 1;
    // Package byte 47 is header byte 319, the last byte hashed, so the new digest must differ.
    h.UpdateHashIH(1, false);
    EXPECT_NE(Slice(h.to_bytes(), 32, 32), first);
}

TEST(ImageHead, StubDigestIgnoresControlFlagsAndReserved1) {
    ImageHead h = FilledHeader();
    EmbedPackage(h);
    h.UpdSignAgHashIHStubTest(1, false);
    const Bytes out = h.to_bytes();
    EXPECT_EQ(out[20], 0xAA);
    // The stub zeroes bytes 20 to 63 before hashing, so hash type, baud, flags, reserved1 and the
    // old digest do not count, even though FilledHeader sets all of them.
    EXPECT_EQ(Slice(out, 32, 32), Digest(Cat({Slice(out, 0, 20), Zeros(44), Slice(out, 64, out.size() - 64)}), false));
    EXPECT_EQ(Slice(out, 22, 2), (Bytes{0x00, 0xA4})); // the real control info stays
}

TEST(ImageHead, ShaBytesOverWrite) {
    ImageHead h;
    Bytes d28(28, 0x33);
    // SHA-224 input is padded to 32 bytes, while a 32-byte input with is224 throws; without is224
    // the input comes back unchanged whatever its length.
    EXPECT_EQ(h.ShaBytesOverWrite(d28, true), Cat({d28, Zeros(4)}));
    try {
        h.ShaBytesOverWrite(Bytes(32, 1), true);
        FAIL() << "32-byte digest accepted as SHA-224";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "imghd sha_bytes 32 not match 224");
    }
    EXPECT_EQ(h.ShaBytesOverWrite(Bytes(5, 9), false), Bytes(5, 9));
}

TEST(ImageHead, SetBaudWord) {
    // A nonzero rate gives bit 15 plus rate / 100, truncated: 115200 gives 0x8000 | 0x480 =
    // 0x8480, 115299 gives the same, and 3200000 gives 0x8000 | 0x7D00. Rate 0 gives 0. Each
    // result overwrites the earlier 0x1234.
    const struct {
        std::int64_t rate;
        std::uint16_t word;
    } cases[] = {
        {0, 0}, {115200, 0x8480}, {115299, 0x8480}, {921600, 0xA400}, {3200000, 0xFD00}, {100, 0x8001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ImageHead h;
        h.ctlinfo.baudratectrl = 0x1234;
        EXPECT_EQ(h.SetBaud(c.rate), 0);
        EXPECT_EQ(h.GetBaud(), c.word);
        Bytes out = h.to_bytes();
        EXPECT_EQ(Slice(out, 22, 2), (Bytes{static_cast<std::uint8_t>(c.word), static_cast<std::uint8_t>(c.word >> 8)}));
    }
}

// Rates the 15-bit field cannot carry are refused instead of wrapped.
TEST(ImageHead, SetBaudRefusesRatesTheWordCannotHold) {
    // 3200000 is the highest rate accepted above. 3200001 is refused even though 32000 would fit,
    // and so are negative rates; the earlier 0xA400 stays.
    for (std::int64_t rate : {3200001LL, 3276800LL, 4000000LL, -115200LL}) {
        SCOPED_TRACE(rate);
        ImageHead h;
        ASSERT_EQ(h.SetBaud(921600), 0);
        EXPECT_EQ(h.SetBaud(rate), ParameterError);
        EXPECT_EQ(h.GetBaud(), 0xA400);
    }
}

TEST(ImageHead, DribbleBitsFollowSwitchAndAlignment) {
    // Enabling at 0x00812300 sets bits 1 and 2 of byte 24, while at 0x00810000 it sets only bit 1;
    // disabling sets only bit 2 at either address.
    const struct {
        std::uint32_t burnaddr;
        int enable;
        std::uint8_t flags; // byte 24 of the header
    } cases[] = {
        {0x00810000, 1, 0x02}, // aligned: enable only
        {0x00812300, 1, 0x06}, // not aligned: enable and current-valid
        {0x00812300, 0, 0x04}, // off: current-valid only
        {0x00810000, 0, 0x04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.burnaddr);
        ImageHead h;
        h.imgbody.SetBurnAddr(c.burnaddr);
        h.UpdateRsv0DribbleCfg(c.enable);
        EXPECT_EQ(h.to_bytes()[24], c.flags);
    }
}

TEST(ImageHead, DribbleWithoutBurnAddressChangesNothing) {
    // With no burn address set, UpdateRsv0DribbleCfg leaves both bits as they were, even when
    // asked to disable.
    ImageHead h;
    h.reserved0.update_dribble_cfg(1, 1);
    h.UpdateRsv0DribbleCfg(0);
    EXPECT_EQ(h.reserved0.byte0_bit1_dribble_dld_en, 1);
    EXPECT_EQ(h.reserved0.byte0_bit1_dribble_cur_valid, 1);
}

TEST(ImageHead, SecondStageBootloaderWord) {
    ImageHead h;
    h.reserved1 = 0x12345678;
    // The top byte 0x12 is kept and the rest becomes 0x800000.
    EXPECT_EQ(h.SetNornamlBl2RamHdFlgToRsv1(), 0x12800000u);
    EXPECT_EQ(h.reserved1, 0x12800000u);
    // The getter shifts the low 24 bits up by 8: 0x800000 becomes 0x80000000, and 0xAB008123 below
    // gives 0x00812300.
    EXPECT_EQ(h.GetSecBl2BnHdAdFrRsv1(), 0x80000000u);
    // The check returns 0 for 0x80000000 and for 0, and 1 for the other addresses shown.
    EXPECT_EQ(ImageHead::ChkSecBl2BnHdAdValidFrRsv1(0x80000000), 0);
    EXPECT_EQ(ImageHead::ChkSecBl2BnHdAdValidFrRsv1(0), 0);
    EXPECT_EQ(ImageHead::ChkSecBl2BnHdAdValidFrRsv1(0x00812300), 1);
    EXPECT_EQ(ImageHead::ChkSecBl2BnHdAdValidFrRsv1(0x7FFFFF00), 1);

    h.reserved1 = 0xAB008123;
    EXPECT_EQ(h.GetSecBl2BnHdAdFrRsv1(), 0x00812300u);
    EXPECT_EQ(Slice(h.to_bytes(), 28, 4), (Bytes{0x23, 0x81, 0x00, 0xAB}));
}

TEST(ImageHead, SignatureComesFromTheBody) {
    ImageHead h = FilledHeader();
    EXPECT_EQ(Bytes(h.GetEcdsaSign().begin(), h.GetEcdsaSign().end()), Bytes(64, 0x6B));
}
