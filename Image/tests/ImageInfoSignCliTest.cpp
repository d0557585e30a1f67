// Signatures of generated bootloader and system headers, checked by the
// openssl command-line tool: an ECDSA implementation outside this program.
// Keys are made by the tool too; the test only converts between the header's
// little-endian fields and the tool's big-endian digest and DER signature.
#include "ImageInfoTestUtil.h"

#include <algorithm>

using namespace Image;
using namespace ImgPrepTest;

namespace {

int Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

Bytes Reversed(Bytes b) {
    std::reverse(b.begin(), b.end());
    return b;
}

// One DER INTEGER from a big-endian unsigned value.
Bytes DerInteger(Bytes be) {
    auto nz = std::find_if(be.begin(), be.end(), [](std::uint8_t c) { return c != 0; });
    Bytes v(nz, be.end());
    if (v.empty() || (v[0] & 0x80)) v.insert(v.begin(), 0);
    Bytes out{0x02, static_cast<std::uint8_t>(v.size())};
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

// ECDSA-Sig-Value from the header's signature field (r then s, w bytes each, LE).
Bytes DerSignature(const Bytes& field, std::size_t w) {
    Bytes r = DerInteger(Reversed(Slice(field, 0, w)));
    Bytes s = DerInteger(Reversed(Slice(field, w, w)));
    Bytes out{0x30, static_cast<std::uint8_t>(r.size() + s.size())};
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

struct CurveCase {
    const char* curve_type;
    const char* openssl_curve;
    const char* dgst;
    std::size_t w;
};

class ImageInfoSignCli : public ::testing::TestWithParam<CurveCase> {
protected:
    void SetUp() override {
        if (!OpensslOnPath()) GTEST_SKIP() << "openssl not on PATH";
        for (const char* k : {"app", "bl"}) {
            std::string priv = dir.Path(std::string(k) + "_priv.pem");
            std::string pub = dir.Path(std::string(k) + "_pub.pem");
            ASSERT_EQ(Sh(std::string("openssl ecparam -name ") + GetParam().openssl_curve + " -genkey -noout -out " + priv), 0);
            ASSERT_EQ(Sh("openssl ec -in " + priv + " -pubout -out " + pub), 0);
        }
        args = BaseArgs();
        args.curve_type = GetParam().curve_type;
        args.privkeyfile = dir.Path("app_priv.pem");
        args.pubkeyfile = dir.Path("app_pub.pem");
        args.privkeyfilebl = dir.Path("bl_priv.pem");
        args.pubkeyfilebl = dir.Path("bl_pub.pem");
        args.blburnaddr = 0x00800000;
        args.sysburnaddr = 0x00840000;
        args.genhead = 1;
    }

    // The tool's verdict on the header's signature over the body file.
    bool CliVerifies(const Bytes& head, const std::string& bodyfile, const std::string& pubpem) {
        const auto& c = GetParam();
        std::string dfile = dir.Path("digest.bin");
        if (Sh(std::string("openssl dgst -") + c.dgst + " -binary -out " + dfile + " " + bodyfile) != 0) return false;
        Bytes digest = ReadBytes(dfile);
        // The header signs its digest bytes read little-endian: hand the tool
        // the same integer big-endian.
        dir.Write("e.bin", Reversed(digest));
        dir.Write("sig.der", DerSignature(Slice(head, 128, 64), c.w));
        return Sh("openssl pkeyutl -verify -pubin -inkey " + pubpem + " -in " + dir.Path("e.bin") +
                   " -sigfile " + dir.Path("sig.der")) == 0;
    }

    // X then Y, little-endian, from a PEM public key, via the tool's DER output.
    Bytes PubKeyField(const std::string& pubpem) {
        std::string der = dir.Path("pub.der");
        EXPECT_EQ(Sh("openssl ec -pubin -in " + pubpem + " -outform DER -out " + der), 0);
        Bytes d = ReadBytes(der);
        std::size_t w = GetParam().w;
        Bytes xy = Slice(d, d.size() - 2 * w, 2 * w); // the point 04 || X || Y ends the DER
        Bytes out = Reversed(Slice(xy, 0, w));
        Bytes y = Reversed(Slice(xy, w, w));
        out.insert(out.end(), y.begin(), y.end());
        out.resize(64, 0);
        return out;
    }

    TempDir dir;
    SharedDefs::ParaArgs args;
};

} // namespace

TEST_P(ImageInfoSignCli, BootloaderAndSystemSignaturesVerifyAndBreakOnABodyByte) {
    struct Img {
        const char* type;
        std::uint32_t id;
        const char* signer;
    } imgs[] = {{"bootloader", OBMIDENTIFIER, "bl_pub.pem"}, {"system", DKBIDENTIFIER, "app_pub.pem"}};
    const std::size_t w = GetParam().w;
    for (const auto& img : imgs) {
        SCOPED_TRACE(img.type);
        std::string body = dir.Path(std::string(img.type) + ".bin");
        WriteFile(body, Body(5000, static_cast<std::uint8_t>(img.id)));
        ImageInfo rec = MakeRecord(img.type, body);
        args.imgid = img.id;
        ASSERT_EQ(rec.GenImghd(args), 0);
        Bytes head = ReadBytes(HeadBinPathFor(body));
        ASSERT_GE(head.size(), 272u);
        EXPECT_EQ(Slice(head, 128 + 2 * w, 64 - 2 * w), Bytes(64 - 2 * w, 0)); // padding of a P-224 signature

        EXPECT_TRUE(CliVerifies(head, body, dir.Path(img.signer)));
        // Neither the other key nor a changed body verifies.
        EXPECT_FALSE(CliVerifies(head, body, dir.Path(img.id == OBMIDENTIFIER ? "app_pub.pem" : "bl_pub.pem")));
        Bytes changed = ReadBytes(body);
        changed[2500] ^= 0x01;
        WriteFile(body, changed);
        EXPECT_FALSE(CliVerifies(head, body, dir.Path(img.signer)));

        // The bootloader carries the application public key; the system image none.
        Bytes pubfield = Slice(head, 192, 64);
        EXPECT_EQ(pubfield, img.id == OBMIDENTIFIER ? PubKeyField(dir.Path("app_pub.pem")) : Bytes(64, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, ImageInfoSignCli,
                         ::testing::Values(CurveCase{"curve_256", "secp256k1", "sha256", 32},
                                           CurveCase{"curve_224", "secp224r1", "sha224", 28}),
                         [](const auto& info) { return std::string(info.param.curve_type); });
