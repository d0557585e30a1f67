// Key loading: which files each key kind reads, the checks, the self-test,
// and that private keys never reach the log.
#include <stdexcept>
#include <type_traits>

#include "CurveKeys/Ecdsa.h"
#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyLoad.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;
using Journal::Level;

// Application and bootloader keys in both forms, on one curve.
class KeyLoadTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        for (std::string kind : {"app", "bl"}) {
            ASSERT_EQ(GenKeyUnionGeneral(ArgsFor(GetParam()), dir.Path(kind + ".key")), 0);
            ASSERT_EQ(GenKeyPairGeneral(ArgsFor(GetParam()), dir.Path(kind + ".pem"), dir.Path(kind + ".pub")), 0);
        }
        args = ArgsFor(GetParam());
        args.keyfile = dir.Path("app.key");
        args.privkeyfile = dir.Path("app.pem");
        args.pubkeyfile = dir.Path("app.pub");
        args.keyfilebl = dir.Path("bl.key");
        args.privkeyfilebl = dir.Path("bl.pem");
        args.pubkeyfilebl = dir.Path("bl.pub");
    }

    Bytes UnionPub(const std::string& path) { return KeyFileClass(GetParam()).GetPubKeyUnion(path); }
    Bytes PemPub(const std::string& path) { return KeyFileClass(GetParam()).GetPubKeyFromPemFile(path); }

    // Runs fn, which must throw E; checks the message and that the key stayed.
    template <class E, class Fn>
    void ExpectRefused(Fn fn, const std::string& message, int code = 0) {
        auto before = CurrentKey();
        try {
            fn();
            ADD_FAILURE() << "nothing thrown";
        } catch (const E& e) {
            EXPECT_EQ(std::string(e.what()), message);
            EXPECT_EQ(CurrentKey(), before);
            if constexpr (std::is_same_v<E, KeyFileError>) {
                EXPECT_EQ(e.code(), code);
            }
        }
    }

    TempDir dir;
    KeyArgs args;
};

TEST_P(KeyLoadTest, EachKindReadsItsOwnFiles) {
    struct Case { const char* keytype; int use_union; std::string expectedFile; };
    std::vector<Case> cases = {{"appkey", 1, "app.key"}, {"blkey", 1, "bl.key"},
                               {"appkey", 0, "app.pub"}, {"blkey", 0, "bl.pub"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keytype) + " " + std::to_string(c.use_union));
        KeyArgs a = args;
        a.use_key_union = c.use_union;
        // The other kind's files are absent: reading them would fail the load.
        if (std::string(c.keytype) == "blkey") a.keyfile = a.privkeyfile = a.pubkeyfile = dir.Path("absent");
        else a.keyfilebl = a.privkeyfilebl = a.pubkeyfilebl = dir.Path("absent");
        auto key = ECCInit(a, c.keytype);
        ASSERT_TRUE(key);
        Bytes expected = c.use_union ? UnionPub(dir.Path(c.expectedFile)) : PemPub(dir.Path(c.expectedFile));
        EXPECT_EQ(key->Public().KeyBytes(), expected);
        EXPECT_EQ(CurrentKey(), key);
        EXPECT_EQ(key->curve().type, GetParam());
    }
    // Loading the same file twice gives the same key.
    args.use_key_union = 1;
    EXPECT_EQ(ECCInit(args, "appkey")->PrivateBytes(), ECCInit(args, "appkey")->PrivateBytes());
}

TEST_P(KeyLoadTest, BadKindOrCurveChangesNothing) {
    ExpectRefused<std::invalid_argument>([&] { ECCInit(args, "AppKey"); }, "keytype AppKey not match ");
    KeyArgs bad = args;
    bad.curve_type = "curve_255";
    ExpectRefused<std::invalid_argument>([&] { ECCInit(bad, "blkey"); }, "curve_type curve_255 not match ");
}

TEST_P(KeyLoadTest, MissingKeyFilesFailTheLoad) {
    KeyArgs a = args;
    a.use_key_union = 1;
    a.keyfile = dir.Path("none.key");
    LogCapture log;
    std::string text = "ECCInit key file " + a.keyfile + " doesnot exist";
    ExpectRefused<KeyFileError>([&] { ECCInit(a, "appkey"); }, text, SharedDefs::FileNotExistErr);
    EXPECT_EQ(log.At(Level::Error), std::vector<std::string>{text});

    a.use_key_union = 0;
    a.pubkeyfile = dir.Path("none.pub"); // the private key file exists
    ExpectRefused<KeyFileError>([&] { ECCInit(a, "appkey"); }, "ECCInit key file " + a.pubkeyfile + " doesnot exist",
                                SharedDefs::FileNotExistErr);
}

TEST_P(KeyLoadTest, AMismatchedPairFailsTheSelfTest) {
    // Public key of the application key beside the bootloader's private key.
    Bytes app = ReadBytes(dir.Path("app.key")), bl = ReadBytes(dir.Path("bl.key"));
    size_t w = app.size() / 3;
    Bytes mixed(app.begin(), app.begin() + 2 * w);
    mixed.insert(mixed.end(), bl.begin() + 2 * w, bl.end());
    dir.Write("mixed.key", mixed);
    ExpectRefused<TestFailure>([&] { ECCInitUnionGeneral(args, dir.Path("mixed.key")); }, "*** Demo verification failed.");
    ExpectRefused<TestFailure>([&] { ECCInitPairGeneral(args, dir.Path("bl.pem"), dir.Path("app.pub")); },
                               "*** Demo verification failed.");
}

TEST_P(KeyLoadTest, PrivateKeysNeverReachTheLog) {
    LogCapture log;
    ASSERT_EQ(GenKeyUnionGeneral(args, dir.Path("fresh.key")), 0);
    auto generated = CurrentKey();
    KeyFileClass raw(GetParam());
    raw.pemfiletype = 0;
    raw.GenPrivKeyFile(dir.Path("fresh.raw"), *generated);
    raw.GetPrivKeyFromFile(dir.Path("fresh.raw"));
    args.use_key_union = 1;
    auto u = ECCInit(args, "appkey");
    args.use_key_union = 0;
    auto p = ECCInit(args, "blkey");

    std::string all = log.Text();
    ASSERT_FALSE(all.empty());
    for (auto key : {generated, u, p}) {
        std::string hex = key->D().Hex();
        EXPECT_EQ(all.find(hex), std::string::npos) << "private scalar logged";
        EXPECT_EQ(all.find(bytes_to_hexstring(key->PrivateBytes())), std::string::npos);
        EXPECT_NE(all.find(key->Public().Fingerprint()), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, KeyLoadTest, ::testing::Values("curve_256", "curve_224"));

TEST(KeyLoadFixedCurveTest, OlderLoadersReadSecp256k1Only) {
    auto key = ECCInitUnion(DataPath("known_256.key"));
    EXPECT_EQ(key->curve().type, "curve_256");
    EXPECT_EQ(ECCInitPair({}, DataPath("known_256_sec1.pem"), DataPath("known_256_pub.pem"))->PrivateBytes(),
              key->PrivateBytes());
    try {
        ECCInitUnion(DataPath("known_224.key"));
        ADD_FAILURE();
    } catch (const KeyFileError& e) {
        EXPECT_EQ(e.code(), SharedDefs::FileCheckErr);
    }
}

} // namespace
} // namespace CurveKeysTest
