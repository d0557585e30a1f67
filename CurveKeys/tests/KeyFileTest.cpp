// Key files: union, raw and PEM forms agree, and readers refuse anything that
// is not exactly a key of the curve.
#include <openssl/pem.h>
#include <sys/stat.h>

#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyLoad.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;

class KeyFileTest : public ::testing::TestWithParam<std::string> {
protected:
    KeyFileTest() : files(GetParam()), w(static_cast<size_t>(files.num_bytes)) {}

    // A union key file made by key generation, and its key.
    std::shared_ptr<const KeyPair> MakeUnion(const std::string& path) {
        EXPECT_EQ(GenKeyUnionGeneral(ArgsFor(GetParam()), path), 0);
        return CurrentKey();
    }

    static int Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    TempDir dir;
    KeyFileClass files;
    size_t w;
};

TEST_P(KeyFileTest, UnionFileHoldsXYThenD) {
    auto key = MakeUnion(dir.Path("u.key"));
    Bytes all = ReadBytes(dir.Path("u.key"));
    ASSERT_EQ(all.size(), 3 * w); // 96 or 84
    EXPECT_EQ(Mode(dir.Path("u.key")), 0600);
    EXPECT_EQ(files.GetPubKeyUnion(dir.Path("u.key")), key->Public().KeyBytes());
    EXPECT_EQ(files.GetPrivKeyUnion(dir.Path("u.key")), key->PrivateBytes());
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 2 * w), key->Public().KeyBytes());
}

TEST_P(KeyFileTest, RawAndPemPairFilesRoundTripToTheUnionBytes) {
    auto key = MakeUnion(dir.Path("u.key"));
    for (int type : {1, 0, 2}) {
        SCOPED_TRACE(type);
        KeyFileClass f(GetParam());
        f.pemfiletype = type;
        std::string priv = dir.Path("priv" + std::to_string(type));
        std::string pub = dir.Path("pub" + std::to_string(type));
        f.GenPrivKeyFile(priv, *key);
        f.GenPubKeyFile(pub, key->Public());
        EXPECT_EQ(f.GetPrivKeyFromFile(priv), files.GetPrivKeyUnion(dir.Path("u.key")));
        EXPECT_EQ(f.GetPubKeyFromFile(pub), files.GetPubKeyUnion(dir.Path("u.key")));
        EXPECT_EQ(Mode(priv), 0600);
        std::string text = ReadString(priv);
        if (type == 1) {
            EXPECT_EQ(text.rfind("-----BEGIN EC PRIVATE KEY-----", 0), 0u) << text;
            EXPECT_EQ(ReadString(pub).rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
        } else {
            EXPECT_EQ(text.size(), w);
            EXPECT_EQ(ReadBytes(pub).size(), 2 * w);
        }
    }
}

TEST_P(KeyFileTest, PrivateKeyFilesAreNeverOverwritten) {
    auto key = MakeUnion(dir.Path("u.key"));
    dir.Write("priv.pem", {'o', 'l', 'd'});
    for (int type : {1, 0}) {
        KeyFileClass f(GetParam());
        f.pemfiletype = type;
        try {
            f.GenPrivKeyFile(dir.Path("priv.pem"), *key);
            ADD_FAILURE() << "overwrote a private key file";
        } catch (const KeyFileError& e) {
            EXPECT_EQ(e.code(), SharedDefs::FileCheckErr);
        }
    }
    EXPECT_EQ(dir.Read("priv.pem"), "old");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST_P(KeyFileTest, ReadersAcceptKeysWrittenByOpenssl) {
    std::string b = GetParam() == "curve_256" ? "256" : "224";
    Bytes known = ReadBytes(DataPath("known_" + b + ".key"));
    Bytes knownPub(known.begin(), known.begin() + 2 * w), knownPriv(known.begin() + 2 * w, known.end());
    EXPECT_EQ(files.GetPubKeyFromPemFile(DataPath("known_" + b + "_pub.pem")), knownPub);
    EXPECT_EQ(files.GetPrivKeyFromPemFile(DataPath("known_" + b + "_sec1.pem")), knownPriv);
    EXPECT_EQ(files.GetPrivKeyFromPemFile(DataPath("known_" + b + "_pkcs8.pem")), knownPriv);
}

TEST_P(KeyFileTest, ReadersRefuseWhatIsNotAKeyOfTheCurve) {
    auto key = MakeUnion(dir.Path("u.key"));
    Bytes pub = key->Public().KeyBytes(), d = key->PrivateBytes();
    Bytes offCurve = pub;
    offCurve[0] ^= 1;
    Bytes n = GetParam() == "curve_256" ? Secp256k1Curve().Order().ToLE(w) : P224Curve().Order().ToLE(w);
    auto cat = [](Bytes a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
    std::string otherCurve = GetParam() == "curve_256" ? "known_224" : "known_256";
    Bytes full = cat(pub, d);

    struct Case { const char* what; Bytes data; Bytes (KeyFileClass::*read)(const std::string&) const; };
    std::vector<Case> cases = {
        {"short union", Bytes(full.begin(), full.end() - 1), &KeyFileClass::GetPubKeyUnion},
        {"long union", cat(full, {0}), &KeyFileClass::GetPrivKeyUnion},
        {"union off curve", cat(offCurve, d), &KeyFileClass::GetPubKeyUnion},
        {"union d = 0", cat(pub, Bytes(w, 0)), &KeyFileClass::GetPrivKeyUnion},
        {"union d = n", cat(pub, n), &KeyFileClass::GetPrivKeyUnion},
        {"short raw private", Bytes(d.begin(), d.end() - 1), &KeyFileClass::GetPrivKeyFromRawFile},
        {"raw public off curve", offCurve, &KeyFileClass::GetPubKeyFromRawFile},
        {"raw public of the other width", cat(pub, {0, 0, 0, 0}), &KeyFileClass::GetPubKeyFromRawFile},
        {"garbled PEM", {'-', '-', 'x'}, &KeyFileClass::GetPrivKeyFromPemFile},
        {"public PEM as private", ReadBytes(DataPath("known_256_pub.pem")), &KeyFileClass::GetPrivKeyFromPemFile},
        {"PEM private of the other curve", ReadBytes(DataPath(otherCurve + "_sec1.pem")),
         &KeyFileClass::GetPrivKeyFromPemFile},
        {"PEM public of the other curve", ReadBytes(DataPath(otherCurve + "_pub.pem")),
         &KeyFileClass::GetPubKeyFromPemFile},
        {"empty PEM", {}, &KeyFileClass::GetPubKeyFromPemFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("bad", c.data);
        try {
            (files.*c.read)(dir.Path("bad"));
            ADD_FAILURE() << "accepted";
        } catch (const KeyFileError& e) {
            EXPECT_EQ(e.code(), SharedDefs::FileCheckErr) << e.what();
        }
    }
}

TEST_P(KeyFileTest, EncryptedPkcs8IsRefusedWithoutAskingForAPassPhrase) {
    std::string b = GetParam() == "curve_256" ? "256" : "224";
    BIO* in = BIO_new_file(DataPath("known_" + b + "_sec1.pem").c_str(), "r");
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    ASSERT_NE(pkey, nullptr);
    BIO* out = BIO_new_file(dir.Path("enc.pem").c_str(), "w");
    char pass[] = "secret";
    ASSERT_EQ(PEM_write_bio_PKCS8PrivateKey(out, pkey, EVP_aes_128_cbc(), pass, 6, nullptr, nullptr), 1);
    BIO_free(out);
    EVP_PKEY_free(pkey);
    EXPECT_THROW(files.GetPrivKeyFromPemFile(dir.Path("enc.pem")), KeyFileError);
}

TEST_P(KeyFileTest, MissingFilesAndFoldersFail) {
    try {
        files.GetPubKeyFromFile(dir.Path("none.pem"));
        ADD_FAILURE();
    } catch (const KeyFileError& e) {
        EXPECT_EQ(e.code(), SharedDefs::FileNotExistErr);
    }
    EXPECT_THROW(files.GetPubKeyUnion(dir.Path()), KeyFileError);
    auto key = MakeUnion(dir.Path("u.key"));
    EXPECT_THROW(files.GenPubKeyFile(dir.Path("no-folder/pub.pem"), key->Public()), KeyFileError);
    EXPECT_FALSE(fs::exists(dir.Path("no-folder")));
}

INSTANTIATE_TEST_SUITE_P(Curves, KeyFileTest, ::testing::Values("curve_256", "curve_224"));

} // namespace
} // namespace CurveKeysTest
