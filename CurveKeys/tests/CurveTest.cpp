// Curve types, the key-byte integer form and the key file handler's fields.
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <stdexcept>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/Curve.h"
#include "KeyFileClass.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;

TEST(KeyBytesTest, GetintReadsLittleEndian) {
    EXPECT_EQ(getint({0x01, 0x02}), BigNum(0x0201));
    EXPECT_EQ(getint({}), BigNum(0));
    EXPECT_EQ(getint(Bytes(32, 0xFF)).Hex(), std::string(64, 'f'));
    EXPECT_EQ(getint({0x0A, 0x00, 0x00}).Hex(), "a");
    EXPECT_EQ(BigNum(0).Hex(), "0");
}

TEST(KeyBytesTest, HexStringAndWidths) {
    EXPECT_EQ(bytes_to_hexstring({0x0A, 0xFF, 0x00}), "0aff00");
    EXPECT_EQ(bytes_to_hexstring({}), "");
    EXPECT_EQ(BigNum(0x0102).ToLE(4), (Bytes{0x02, 0x01, 0, 0}));
    EXPECT_EQ(BigNum(0x0102).ToBE(4), (Bytes{0, 0, 0x01, 0x02}));
    EXPECT_THROW(BigNum(0x10000).ToLE(2), std::length_error);
}

TEST(CurveTypeTest, TheTwoCurves) {
    KeyFileClass k224("curve_224");
    EXPECT_EQ(k224.num_bytes, 28);
    EXPECT_EQ(k224.nist_curve, NID_secp224r1);
    EXPECT_EQ(k224.hash_func, EVP_sha224());
    EXPECT_EQ(k224.pemfiletype, 1);
    EXPECT_FALSE(k224.testfile.has_value());

    KeyFileClass k256("curve_256");
    EXPECT_EQ(k256.num_bytes, 32);
    EXPECT_EQ(k256.nist_curve, NID_secp256k1);
    EXPECT_EQ(k256.hash_func, EVP_sha256());
    EXPECT_EQ(k256.pemfiletype, 1);

    // The base point orders of the standards.
    EXPECT_EQ(Secp256k1Curve().Order().Hex(), "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    EXPECT_EQ(P224Curve().Order().Hex(), "ffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d");
}

TEST(CurveTypeTest, OtherTextsAreRefusedWithTheirText) {
    for (std::string bad : {"Curve_256", "curve_256 ", "", "curve_384"}) {
        try {
            KeyFileClass k(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "curve_type " + bad + " not match ");
        }
    }
}

TEST(CurveTypeTest, SetTestFileFollowsTheSwitch) {
    KeyFileClass k("curve_256");
    EXPECT_EQ(k.SetTestFile("org", "set"), "org");
    k.testfile = 1;
    EXPECT_EQ(k.SetTestFile("org", "set"), "set");
    for (int v : {0, 2}) {
        k.testfile = v;
        EXPECT_EQ(k.SetTestFile("org", "set"), "org");
    }
}

} // namespace
} // namespace CurveKeysTest
