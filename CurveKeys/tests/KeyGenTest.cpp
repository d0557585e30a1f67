// Key generation: new keys in new files only, with result codes.
#include "KeyFileClass.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyLoad.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;
using Journal::Level;

TEST(KeyGenTest, UnionFilesHaveTheCurveWidthAndHoldTheNewKey) {
    TempDir dir;
    struct Case { std::string curve; size_t size; bool fixed; };
    for (const Case& c : {Case{"curve_256", 96, false}, Case{"curve_224", 84, false}, Case{"curve_256", 96, true}}) {
        SCOPED_TRACE(c.curve + (c.fixed ? " GenKeyUnion" : ""));
        std::string path = dir.Path(c.curve + (c.fixed ? "f" : "") + ".key");
        ASSERT_EQ(c.fixed ? GenKeyUnion(path) : GenKeyUnionGeneral(ArgsFor(c.curve), path), 0);
        Bytes all = ReadBytes(path);
        ASSERT_EQ(all.size(), c.size);
        auto key = CurrentKey();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->curve().type, c.curve);
        size_t w = c.size / 3;
        EXPECT_EQ(Bytes(all.begin(), all.begin() + 2 * w), key->Public().KeyBytes());
        EXPECT_EQ(Bytes(all.begin() + 2 * w, all.end()), key->PrivateBytes());
    }
}

TEST(KeyGenTest, TwoGenerationsGiveTwoKeys) {
    TempDir dir;
    ASSERT_EQ(GenKeyPair(dir.Path("a.pem"), dir.Path("a.pub")), 0);
    auto first = CurrentKey();
    ASSERT_EQ(GenKeyPair(dir.Path("b.pem"), dir.Path("b.pub")), 0);
    EXPECT_NE(first->PrivateBytes(), CurrentKey()->PrivateBytes());
    EXPECT_EQ(tKeyFileCls().GetPubKeyFromFile(dir.Path("b.pub")), CurrentKey()->Public().KeyBytes());
}

TEST(KeyGenTest, AnExistingUnionFileOrFolderIsKept) {
    TempDir dir;
    dir.Write("old.key", {1, 2, 3});
    fs::create_directory(dir.Path("folder.key"));
    ASSERT_EQ(GenKeyUnion(dir.Path("seed.key")), 0);
    auto before = CurrentKey();
    for (std::string name : {"old.key", "folder.key"}) {
        LogCapture log;
        EXPECT_EQ(GenKeyUnionGeneral(ArgsFor("curve_224"), dir.Path(name)), SharedDefs::FileCheckErr);
        EXPECT_EQ(log.At(Level::Error),
                  std::vector<std::string>{"GenKey keyfile " + dir.Path(name) + " exists, generated failed, please rename it"});
        EXPECT_EQ(CurrentKey(), before);
    }
    EXPECT_EQ(ReadBytes(dir.Path("old.key")), (Bytes{1, 2, 3}));
}

TEST(KeyGenTest, AnExistingPairFileStopsBothFiles) {
    struct Case { bool priv, pub; };
    for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.priv) + std::to_string(c.pub));
        TempDir dir;
        std::string priv = dir.Path("k.pem"), pub = dir.Path("k.pub");
        if (c.priv) WriteFile(priv, {'p'});
        if (c.pub) WriteFile(pub, {'q'});
        LogCapture log;
        EXPECT_EQ(GenKeyPairGeneral(ArgsFor("curve_256"), priv, pub), SharedDefs::FileCheckErr);
        std::vector<std::string> expected;
        if (c.priv) expected.push_back("GenKey privkeyfile " + priv + " exists, generated failed, please rename it");
        if (c.pub) expected.push_back("GenKey pubkeyfile " + pub + " exists, generated failed, please rename it");
        EXPECT_EQ(log.At(Level::Error), expected);
        EXPECT_EQ(fs::exists(priv), c.priv);
        EXPECT_EQ(fs::exists(pub), c.pub);
    }
}

TEST(KeyGenTest, UnknownCurveAndUnwritableFolderChangeNothing) {
    TempDir dir;
    ASSERT_EQ(GenKeyUnion(dir.Path("seed.key")), 0);
    auto before = CurrentKey();
    for (std::string bad : {"", "CURVE_256"}) {
        LogCapture log;
        EXPECT_EQ(GenKeyUnionGeneral(ArgsFor(bad), dir.Path("u.key")), SharedDefs::ParameterError);
        EXPECT_EQ(GenKeyPairGeneral(ArgsFor(bad), dir.Path("p.pem"), dir.Path("p.pub")), SharedDefs::ParameterError);
        EXPECT_TRUE(log.Contains("curve_type " + bad + " not match "));
    }
    EXPECT_EQ(GenKeyUnion(dir.Path("missing/u.key")), SharedDefs::FileCheckErr);
    EXPECT_EQ(GenKeyPair(dir.Path("missing/p.pem"), dir.Path("missing/p.pub")), SharedDefs::FileCheckErr);
    EXPECT_EQ(CurrentKey(), before);
    EXPECT_FALSE(fs::exists(dir.Path("u.key")) || fs::exists(dir.Path("p.pem")) || fs::exists(dir.Path("p.pub")));
}

} // namespace
} // namespace CurveKeysTest
