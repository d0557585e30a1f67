// The XML walk into the eFuse image: the golden document, accepted and
// refused values, repeated and unknown elements, and the image file.
#include "OtpBuilder/EFuseXMLClass.h"

#include <filesystem>
#include <functional>

#include "BuilderFixture.h"
#include "SharedDefs/ShaDigest.h"

using namespace OtpBuilder;
using namespace BuilderTest;
using Journal::Level;
using SharedDefs::Bytes;

namespace {

// Every image is 148 bytes: 116 data bytes, then the 32-byte digest of those 116.
class LoaderTest : public BuilderFixture {
protected:
    // The image bytes a document body gives, written through the loader.
    Bytes Image(const std::string& body) {
        // A fresh loader is built for each call, so no earlier case's values carry over.
        // `OtpBuilderBin` writes `out.bin`, which is then read back.
        EFuseXMLClass loader;
        loader.LoadXML(XmlDocument::Read(Doc("in.xml", body)));
        const std::string out = dir.Path("out.bin");
        loader.OtpBuilderBin(out);
        return ReadBytes(out);
    }
    static std::string Config(const std::string& inner) { return "<efuse-config>" + inner + "</efuse-config>"; }
    // For example, `Group("hw-dcxo", "trim_dcxo", "1")` gives
    // `<efuse-config><hw-dcxo><trim_dcxo>1</trim_dcxo></hw-dcxo></efuse-config>`.
    static std::string Group(const std::string& group, const std::string& child, const std::string& text) {
        return Config("<" + group + "><" + child + ">" + text + "</" + child + "></" + group + ">");
    }
};

// The range is half-open, [from, to). The caller keeps `to` within the vector's size; the casts
// are only for iterator arithmetic.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

TEST_F(LoaderTest, GoldenDocumentGivesTheGoldenImage) {
    EFuseXMLClass loader;
    loader.LoadXML(XmlDocument::Read(kData + "/golden.xml"));
    const std::string out = dir.Path("golden.bin");
    loader.OtpBuilderBin(out);
    const Bytes image = ReadBytes(out);
    EXPECT_EQ(image, ReadBytes(kData + "/golden.bin"));
    ASSERT_EQ(image.size(), 148u);
    // The digest covers bytes 0 to 115 only, never itself.
    EXPECT_EQ(Slice(image, 116, 148), SharedDefs::ShaDigest(Slice(image, 0, 116)));
    EXPECT_TRUE(Has("\nOtpBuilderBin: " + out + " success", Level::Info));
    // The walk's dump leaves the digest out: 62 lines, after the walk's own.
    EXPECT_TRUE(Has("LPCEFuseRWCell:", Level::Info));
    // The loader's dump is logged, but no line of it names the digest field.
    EXPECT_EQ(capture.Count("HashValue"), 0);
}

// Even with nothing set, the digest of 116 zero bytes is still appended, so the file is the full
// 148 bytes.
TEST_F(LoaderTest, EmptyRootGivesTheZeroImageAndItsDigest) {
    const Bytes image = Image("");
    EXPECT_EQ(Slice(image, 0, 116), Bytes(116, 0));
    EXPECT_EQ(Slice(image, 116, 148), SharedDefs::ShaDigest(Bytes(116, 0)));
}

TEST_F(LoaderTest, AcceptedValuesLandInTheirBytes) {
    struct Case {
        std::string body;
        std::size_t offset;
        Bytes bytes;
    };
    // Worked values: "101" with surrounding newlines and spaces is trimmed to binary 5, giving
    // 0x05. "-1" in `ctrlflag-rsv1` lands as 0x80 alone in byte 0. Platspare's ten hex digits
    // become five bytes. In `sw-ecdsa`, 126 'a' plus "Ff" make 64 bytes, and bytes 102–103 hold
    // the last two, AA FF, with hex case ignored. For `trim_dcxo`, "1" then "11" leaves 0x03.
    const Case cases[] = {
        {Group("ctrl-flags", "ctrlflag-test", " 1 "), 0, {0x01}},
        {Group("ctrl-flags", "ctrlflag-test", "2"), 0, {0x00}},
        {Group("ctrl-flags", "ctrlflag-rsv1", "-1"), 0, {0x80}},
        {Group("ctrl-disable", "burn-dis-app", "007"), 1, {0x20}},
        {Group("hw-trim", "trim_ldo_io33", "11111111"), 2, {0xFF}},
        {Group("hw-trim", "trim_ldo_sim", "-1"), 16, {0xFF}},
        {Group("hw-dcxo", "trim_dcxo", "\n 101 \n"), 17, {0x05}},
        {Group("hw-platbits", "rom_resetflash", "1"), 18, {0x10}},
        {Group("hw-platbits", "rsv0", "1"), 18, {0x00}}, // read, no such field: dropped
        {Config("<hw-platspare>0a0B0c0D0e</hw-platspare>"), 19, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}},
        {Config("<sw-ecdsa>\n  " + std::string(126, 'a') + "Ff  \n</sw-ecdsa>"), 102, {0xAA, 0xFF}},
        {"<efuse-burnlist><burn-swecdsa>255</burn-swecdsa></efuse-burnlist>", 112, {0xFF}},
        // Later elements overwrite earlier ones, across repeated groups too.
        {Group("ctrl-flags", "ctrlflag-app", "1") + Group("ctrl-flags", "ctrlflag-app", "0"), 0, {0x00}},
        {Config("<hw-dcxo><trim_dcxo>1</trim_dcxo><trim_dcxo>11</trim_dcxo></hw-dcxo>"), 17, {0x03}},
        {Config("<hw-dcxo/>"), 17, {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Bytes image = Image(c.body);
        // The size is asserted first so the slice below cannot run past the end.
        ASSERT_EQ(image.size(), 148u);
        EXPECT_EQ(Slice(image, c.offset, c.offset + c.bytes.size()), c.bytes);
    }
}

// A refused value throws `ValueError` from `LoadXML`. It happens before the dump is logged and
// before `OtpBuilderBin` runs, so no output file exists. An exception of any other type escapes
// the loop and fails the test.
TEST_F(LoaderTest, RefusedValuesStopTheLoadBeforeAnyFile) {
    struct Case {
        std::string body;
        std::string errorLine; // logged before the failure, when any
        std::string what;      // the failure's message, when fixed
    };
    // That is 64 + 1 + 64 = 129 characters. The inner newline is counted, while trimming only
    // drops whitespace at the ends.
    const std::string key2Lines = std::string(64, 'a') + "\n" + std::string(64, 'a');
    // The nine-digit "100000000" is refused with a fixed message, and "12" is refused with none.
    // Platspare needs exactly 10 hex digits, so 9 or 11 are refused. An `sw-appspare` holding only
    // whitespace trims to length 0 against the required 32.
    const Case cases[] = {
        {Group("ctrl-flags", "ctrlflag-test", "1.0"), "", ""},
        {Group("ctrl-flags", "ctrlflag-test", "true"), "", ""},
        {Group("ctrl-flags", "ctrlflag-test", ""), "", ""}, // no text
        {Group("ctrl-disable", "burn-dis-all", "1_0"), "", ""},
        {"<efuse-burnlist><burn-hwaes>0x1</burn-hwaes></efuse-burnlist>", "", ""},
        {Group("hw-trim", "trim_ldo_io33", "100000000"), "", "100000000 large than int32"},
        {Group("hw-trim", "trim_ldo_io33", "12"), "", ""},
        {Group("hw-dcxo", "trim_dcxo", "0b1"), "", ""},
        {Config("<hw-platspare>0a0b0c0d0</hw-platspare>"), "LoadHwPlatSpare:Input str len 9 not match real size(5)*2",
         "0a0b0c0d0 too tong"},
        {Config("<hw-platspare>0a0b0c0d0e0</hw-platspare>"),
         "LoadHwPlatSpare:Input str len 11 not match real size(5)*2", "0a0b0c0d0e0 too tong"},
        {Config("<hw-platspare>0x0a0b0c0d</hw-platspare>"), "", ""},
        {Config("<sw-ecdsa>" + key2Lines + "</sw-ecdsa>"), "LoadSwECDSA:Input str len 129 not match real size(64)*2",
         key2Lines + " too tong"},
        {Config("<sw-appspare> \n </sw-appspare>"), "LoadSwAppSpare:Input str len 0 not match real size(16)*2",
         " too tong"},
        {Config("<sw-appspare/>"), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The capture is cleared per case, so `Has` sees only the lines this case logged.
        capture.clear();
        const std::string out = dir.Path("refused.bin");
        EFuseXMLClass loader;
        try {
            loader.LoadXML(XmlDocument::Read(Doc("in.xml", c.body)));
            loader.OtpBuilderBin(out);
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& e) {
            if (!c.what.empty()) {
                EXPECT_EQ(e.what(), c.what);
            }
        }
        if (!c.errorLine.empty()) {
            EXPECT_TRUE(Has(c.errorLine, Level::Error)) << capture.Text();
        }
        EXPECT_FALSE(Has("LPCEFuseRWCell:", Level::Info)) << "no dump after a refused value";
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(LoaderTest, PlatSpareLogsItsLengthFirst) {
    Image(Config("<hw-platspare> 0a0b0c0d0e </hw-platspare>"));
    // The length is logged at Info before it is checked, counted after trimming: " 0a0b0c0d0e "
    // gives 10. The child-text line keeps the spaces.
    EXPECT_TRUE(Has("LoadHwPlatSpare:Input str len 10,  real size(5)*2", Level::Info));
    EXPECT_TRUE(Has("child.tag:hw-platspare, child.text: 0a0b0c0d0e ", Level::Info));
}

TEST_F(LoaderTest, UnknownRootChildIsReportedAndSkipped) {
    // The capital L makes "efuse-burnList" match no handled name. The comment node is passed over.
    // The namespaced `x:efuse-config` also matches nothing and adds the second error line.
    const Bytes image =
        Image("<efuse-burnList><burn-ctrlflags>1</burn-ctrlflags></efuse-burnList><!-- note --><x:efuse-config "
              "xmlns:x=\"urn:x\"/>");
    EXPECT_TRUE(Has("chidl.tag efuse-burnList not support", Level::Error)) << capture.Text();
    EXPECT_EQ(capture.At(Level::Error).size(), 2u) << "the element in a namespace matches no name";
    // Bytes 104–115 are the burn-list area, left zero because neither element was read.
    EXPECT_EQ(Slice(image, 104, 116), Bytes(12, 0));
}

TEST_F(LoaderTest, BurnValueThatIsNoByteLoadsButWritesNothing) {
    const std::string out = dir.Write("keep.bin", "old");
    EFuseXMLClass loader;
    // The value 256 passes the load, and the dump is logged. It fails only when the image is
    // written: `OtpBuilderBin` throws `out_of_range` and leaves the existing file's bytes as they
    // were.
    loader.LoadXML(XmlDocument::Read(Doc("in.xml", "<efuse-burnlist><burn-hwtrim>256</burn-hwtrim></efuse-burnlist>")));
    EXPECT_TRUE(Has("LPCEFuseRWCell:", Level::Info));
    EXPECT_THROW(loader.OtpBuilderBin(out), std::out_of_range);
    EXPECT_EQ(ReadBytes(out), (Bytes{'o', 'l', 'd'}));
}

// Surrounding whitespace and a sign are accepted, and leading zeros count toward no limit
// ("000000000011" gives 3). A negative 70-digit form is accepted, keeping the low byte of
// −(2^70−1), which is 0x01. Seventy 1s unsigned are refused.
TEST(BitStringToByteInt, FormsAndLimits) {
    EXPECT_EQ(BitStringToByteInt("0"), 0);
    EXPECT_EQ(BitStringToByteInt(" +11111111\t"), 255);
    EXPECT_EQ(BitStringToByteInt("000000000011"), 3);
    EXPECT_EQ(BitStringToByteInt("-1") & 0xFF, 0xFF);
    EXPECT_EQ(BitStringToByteInt("-" + std::string(70, '1')) & 0xFF, 0x01);
    // Empty text, a sign alone, non-binary digits, a "0b" prefix, an inner space, an underscore
    // and exponent notation are all refused.
    for (const char* bad : {"", " ", "-", "2", "0b1", "1 1", "1_0", "1e2"})
        EXPECT_THROW(BitStringToByteInt(bad), ValueError) << bad;
    EXPECT_THROW(BitStringToByteInt(std::string(70, '1')), ValueError);
}
