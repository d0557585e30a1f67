// The signing primitive: the equations with a little-endian digest, checked
// against known values and against OpenSSL's own ECDSA verifier.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

#include "CurveKeys/Ecdsa.h"
#include "IndependentCheck.h"
#include "PemCodec.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;

const Curve& CurveOf(const std::string& type) { return CurveByType(type); }

// OpenSSL's ECDSA verification of a big-endian digest with a DER signature.
bool OpensslVerifies(const PublicKey& pub, const Bytes& beDigest, const Bytes& der) {
    std::string pem = detail::EncodePublicPem(pub);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    bool ok = EVP_PKEY_verify_init(ctx) == 1 &&
              EVP_PKEY_verify(ctx, der.data(), der.size(), beDigest.data(), beDigest.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

class EcdsaTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EcdsaTest, SignaturesVerifyHereAndInOpenssl) {
    const Curve& curve = CurveOf(GetParam());
    KeyPair key = KeyPair::Generate(curve);
    for (const char* body : {"", "bootloader", "system image body"}) {
        SCOPED_TRACE(body);
        Bytes field = DigestField(curve, body);
        Bytes rs = SignDigest(key, field);
        ASSERT_EQ(rs.size(), 2u * static_cast<size_t>(curve.num_bytes));
        EXPECT_TRUE(VerifyDigest(key.Public(), field, rs));
        EXPECT_TRUE(OpensslVerifies(key.Public(), BigEndianDigest(curve, field), SignatureDer(rs)));

        Bytes changed = field;
        changed[0] ^= 0x80;
        EXPECT_FALSE(VerifyDigest(key.Public(), changed, rs));
        EXPECT_FALSE(OpensslVerifies(key.Public(), BigEndianDigest(curve, changed), SignatureDer(rs)));
        // Another key does not verify it either.
        EXPECT_FALSE(VerifyDigest(KeyPair::Generate(curve).Public(), field, rs));
    }
}

TEST_P(EcdsaTest, NoncesAreFreshAndSignaturesOutOfRangeFail) {
    const Curve& curve = CurveOf(GetParam());
    KeyPair key = KeyPair::Generate(curve);
    Bytes field = DigestField(curve, "x");
    Bytes a = SignDigest(key, field), b = SignDigest(key, field);
    EXPECT_NE(a, b);

    BigNum e = getint(field), n = curve.Order();
    Signature good = SignInt(key, e);
    EXPECT_TRUE(VerifyInt(key.Public(), e, good));
    EXPECT_FALSE(VerifyInt(key.Public(), e, {BigNum(0), good.s}));
    EXPECT_FALSE(VerifyInt(key.Public(), e, {good.r, BigNum(0)}));
    EXPECT_FALSE(VerifyInt(key.Public(), e, {good.r, n}));
    EXPECT_FALSE(VerifyDigest(key.Public(), field, Bytes(a.begin(), a.end() - 1)));
    EXPECT_THROW(SignWithNonce(key, e, BigNum(0)), std::invalid_argument);
    EXPECT_THROW(SignWithNonce(key, e, n), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Curves, EcdsaTest, ::testing::Values("curve_256", "curve_224"));

TEST(EcdsaEquationTest, KnownValuesForNonceOne) {
    // d = 1 and k = 1: R = G, so r = x(G) mod n and s = e + r mod n.
    const Curve& curve = Secp256k1Curve();
    Bytes one = BigNum(1).ToLE(32);
    KeyPair key(KeyPair::DerivePublic(curve, one), one);
    BigNum e = getint(Bytes{0x10, 0x20});
    std::optional<Signature> sig = SignWithNonce(key, e, BigNum(1));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->r.Hex(), "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(sig->s.Hex(), "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f837a8");
    EXPECT_TRUE(VerifyInt(key.Public(), e, *sig));
}

TEST(EcdsaEquationTest, RandRangeStaysInItsBounds) {
    EXPECT_EQ(RandRange(BigNum(1), BigNum(2)), BigNum(1));
    for (int i = 0; i < 200; ++i) {
        BigNum v = RandRange(BigNum(5), BigNum(9));
        EXPECT_GE(v, BigNum(5));
        EXPECT_LT(v, BigNum(9));
    }
    EXPECT_THROW(RandRange(BigNum(3), BigNum(3)), std::invalid_argument);
}

} // namespace
} // namespace CurveKeysTest
