// The command-line openssl tool reads our PEM files and verifies our
// signatures: an outside check of the file formats and the signing equations.
#include "CurveKeys/Ecdsa.h"
#include "KeyFileClass.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyLoad.h"
#include "IndependentCheck.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;

class OpensslToolTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!HaveOpensslTool()) GTEST_SKIP() << "openssl command-line tool not installed";
        // GenKeyPairGeneral writes both PEM files, and the key under test is whatever CurrentKey
        // holds afterwards, which must be non-null.
        ASSERT_EQ(GenKeyPairGeneral(ArgsFor(GetParam()), priv, pub), 0);
        key = CurrentKey();
        ASSERT_TRUE(key);
    }

    TempDir dir;
    // Members initialise in declaration order, so dir exists before priv and pub take paths inside
    // it; moving these lines above dir would break that.
    std::string priv = dir.Path("priv.pem"), pub = dir.Path("pub.pem");
    std::shared_ptr<const KeyPair> key;
};

TEST_P(OpensslToolTest, PemFilesNameTheirCurve) {
    // Any parameter other than curve_256 expects secp224r1; only the two instantiated curves reach
    // here.
    std::string oid = GetParam() == "curve_256" ? "ASN1 OID: secp256k1" : "ASN1 OID: secp224r1";
    auto [rc, text] = RunShell("openssl pkey -in " + Quote(priv) + " -noout -text");
    ASSERT_EQ(rc, 0) << text;
    EXPECT_NE(text.find(oid), std::string::npos) << text;
    auto [rc2, text2] = RunShell("openssl pkey -pubin -in " + Quote(pub) + " -noout -text");
    ASSERT_EQ(rc2, 0) << text2;
    EXPECT_NE(text2.find(oid), std::string::npos) << text2;
    // The public key that openssl derives from our private key file is ours.
    auto [rc3, derived] = RunShell("openssl pkey -in " + Quote(priv) + " -pubout");
    ASSERT_EQ(rc3, 0) << derived;
    // This is an exact text comparison, so our public PEM must match openssl's output byte for
    // byte, line breaks included.
    EXPECT_EQ(derived, ReadString(pub));
}

TEST_P(OpensslToolTest, SignaturesVerifyAndAChangedDigestFails) {
    const Curve& curve = key->curve();
    Bytes field = DigestField(curve, "image body");
    Bytes rs = SignDigest(*key, field);
    // The raw signature is r then s, each curve.num_bytes long: 64 bytes for a 32-byte curve.
    ASSERT_EQ(rs.size(), 2u * static_cast<size_t>(curve.num_bytes));
    dir.Write("sig.der", SignatureDer(rs));

    auto verify = [&](const Bytes& digestField) {
        // Each call overwrites dgst.bin, so the second call checks the changed digest against the
        // same sig.der.
        dir.Write("dgst.bin", BigEndianDigest(curve, digestField));
        return RunShell("openssl pkeyutl -verify -pubin -inkey " + Quote(pub) + " -in " + Quote(dir.Path("dgst.bin")) +
                   " -sigfile " + Quote(dir.Path("sig.der")));
    };
    auto [rc, text] = verify(field);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("Signature Verified Successfully"), std::string::npos) << text;

    Bytes changed = field;
    // Flipping one bit of byte 5 needs a field of at least six bytes, and openssl must then exit
    // nonzero.
    changed[5] ^= 0x01;
    EXPECT_NE(verify(changed).first, 0);
}

INSTANTIATE_TEST_SUITE_P(Curves, OpensslToolTest, ::testing::Values("curve_256", "curve_224"));

} // namespace
} // namespace CurveKeysTest
