// Public key export: key bytes for headers and the C source file.
#include <stdexcept>

#include "KeyErrors.h"
#include "CurveKeys/KeyExport.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;
using Journal::Level;

struct Known {
    std::string curve, tag;
    size_t w;
};
const Known kKnown[] = {{"curve_256", "256", 32}, {"curve_224", "224", 28}};

Bytes KnownPub(const Known& k) {
    Bytes all = ReadBytes(DataPath("known_" + k.tag + ".key"));
    return Bytes(all.begin(), all.begin() + 2 * k.w);
}

TEST(KeyExportTest, PublicKeyFromUnionAndPemFilesIsLittleEndianXY) {
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.curve);
        auto fromUnion = GetPubkeyGeneral(ArgsFor(k.curve, 1), DataPath("known_" + k.tag + ".key"));
        auto fromPem = GetPubkeyGeneral(ArgsFor(k.curve, 0), DataPath("known_" + k.tag + "_pub.pem"));
        ASSERT_TRUE(fromUnion && fromPem);
        EXPECT_EQ(*fromUnion, KnownPub(k));
        EXPECT_EQ(*fromPem, KnownPub(k));
    }
    // The secp256k1-only reader ignores curve_type.
    EXPECT_EQ(GetPubkey(ArgsFor("curve_224", 1), DataPath("known_256.key")), KnownPub(kKnown[0]));
}

TEST(KeyExportTest, MissingFileGivesNoKeyAndBadInputsFail) {
    TempDir dir;
    LogCapture log;
    EXPECT_EQ(GetPubkeyGeneral(ArgsFor("curve_256"), dir.Path("none.pem")), std::nullopt);
    EXPECT_EQ(log.At(Level::Warning), std::vector<std::string>{"GetPubkeyGeneral keyfile not exist:" + dir.Path("none.pem") + " "});
    EXPECT_EQ(GetPubkey(ArgsFor("curve_256"), dir.Path("none.pem")), std::nullopt);
    try {
        GetPubkeyGeneral(ArgsFor("curve_25"), DataPath("known_256.key"));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "curve_type curve_25 not match ");
    }
    // A PEM text named as a union file is not taken for a key.
    EXPECT_THROW(GetPubkeyGeneral(ArgsFor("curve_256", 1), DataPath("known_256_pub.pem")), KeyFileError);
    // A key file of the other curve is refused.
    EXPECT_THROW(GetPubkeyGeneral(ArgsFor("curve_224", 1), DataPath("known_256.key")), KeyFileError);
}

TEST(KeyExportTest, CSourceOfAKnownKeyMatchesTheGoldenFile) {
    TempDir dir;
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.curve);
        KeyArgs args = ArgsFor(k.curve, 0);
        args.input = DataPath("known_" + k.tag + "_pub.pem");
        args.output = dir.Path(k.tag + ".c");
        ASSERT_EQ(GenKeyCSrcFile(args), 0);
        EXPECT_EQ(ReadString(args.output), ReadString(DataPath("known_" + k.tag + ".c")));

        // The default key file: the union file with use_key_union 1, overwriting the output.
        KeyArgs def = ArgsFor(k.curve, 1);
        def.keyfile = DataPath("known_" + k.tag + ".key");
        def.output = args.output;
        LogCapture log;
        ASSERT_EQ(GenKeyCSrcFile(def), 0);
        EXPECT_TRUE(log.Contains("GetPubkey default keyfile is used:" + def.keyfile + " "));
        EXPECT_EQ(ReadString(def.output), ReadString(DataPath("known_" + k.tag + ".c")));
    }
}

TEST(KeyExportTest, CSourceLayout) {
    EXPECT_EQ(KeyCSourceText({}), "unsigned char gVerifyPubKey[] = {\n\n};\n");
    EXPECT_EQ(KeyCSourceText({0, 5, 0xab, 0xff, 0x10}),
              "unsigned char gVerifyPubKey[] = {\n0x0,0x5,0xab,0xff,\n0x10\n};\n");
    EXPECT_EQ(KeyCSourceText({1, 2, 3, 4}), "unsigned char gVerifyPubKey[] = {\n0x1,0x2,0x3,0x4\n};\n");
}

TEST(KeyExportTest, CSourceFailuresLeaveTheOutputUntouched) {
    TempDir dir;
    dir.Write("out.c", {'k', 'e', 'e', 'p'});
    KeyArgs args = ArgsFor("curve_256");
    args.output = dir.Path("out.c");

    args.input = dir.Path("none.pem");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GenKeyCSrcFile(args), SharedDefs::FileNotExistErr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetPubkey from keyfile:" + *args.input + " failed\n");

    args.input = "";
    args.pubkeyfile = dir.Path("none.pub");
    EXPECT_EQ(GenKeyCSrcFile(args), SharedDefs::FileNotExistErr);

    args.input = DataPath("known_256.key"); // not a PEM public key
    EXPECT_EQ(GenKeyCSrcFile(args), SharedDefs::FileCheckErr);

    EXPECT_EQ(dir.Read("out.c"), "keep");
    args.curve_type = "curve";
    EXPECT_THROW(GenKeyCSrcFile(args), std::invalid_argument);
}

} // namespace
} // namespace CurveKeysTest

namespace CurveKeysTest {
namespace {

TEST(KeyArgsTest, TakenFromTheParameterRecord) {
    SharedDefs::ParaArgs para;
    para.curve_type = "curve_224";
    para.keyfile = "a";
    para.privkeyfile = "b";
    para.pubkeyfile = "c";
    para.keyfilebl = "d";
    para.privkeyfilebl = "e";
    para.pubkeyfilebl = "f";
    para.input = "in.pem";
    para.output = "out.c";
    for (auto [flag, expected] : {std::pair<int64_t, int>{0, 0}, {1, 1}, {1LL << 32, -1}}) {
        para.use_key_union = flag;
        CurveKeys::KeyArgs k = CurveKeys::KeyArgsFrom(para);
        EXPECT_EQ(k.use_key_union, expected);
        EXPECT_EQ(k.curve_type, "curve_224");
        EXPECT_EQ(k.keyfile + k.privkeyfile + k.pubkeyfile + k.keyfilebl + k.privkeyfilebl + k.pubkeyfilebl, "abcdef");
        EXPECT_EQ(k.input, "in.pem");
        EXPECT_EQ(k.output, "out.c");
    }
}

} // namespace
} // namespace CurveKeysTest
