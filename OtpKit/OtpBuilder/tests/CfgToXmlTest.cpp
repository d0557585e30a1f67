// A public key into a time-stamped copy of the eFuse XML.
#include "OtpBuilder/EFuseXmlCfg.h"

#include <filesystem>
#include <regex>

#include "BuilderFixture.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyGen.h"
#include "OtpBuilder/Generate.h"
#include "SharedDefs/ErrorCodes.h"

using namespace OtpBuilder;
using namespace BuilderTest;
using Journal::Level;
using SharedDefs::Bytes;

namespace {

class CfgToXmlTest : public BuilderFixture {
protected:
    // A parameter record with a fresh public key of the curve.
    SharedDefs::ParaArgs KeyArgs(const std::string& curve) {
        // Key generation is checked with EXPECT, not ASSERT, so a failure is reported but the
        // record is still returned and the caller goes on.
        SharedDefs::ParaArgs a;
        a.curve_type = curve;
        a.pubkeyfilebl = dir.Path(curve + "_pub.pem");
        CurveKeys::KeyArgs k;
        k.curve_type = curve;
        EXPECT_EQ(CurveKeys::GenKeyPairGeneral(k, dir.Path(curve + "_priv.pem"), a.pubkeyfilebl), 0);
        // The shipped schema, so CfgToXml validates against the real file.
        a.xsdfile = kSchema;
        return a;
    }
    // The copies CfgToXml left in the folder.
    std::vector<std::string> Copies(const std::regex& name) const {
        std::vector<std::string> out;
        // regex_match must match the whole file name, and only direct entries of the scratch
        // folder are listed.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (std::regex_match(e.path().filename().string(), name)) out.push_back(e.path().string());
        return out;
    }
};

// The input's stem, then eight digits, an underscore and six digits, then ".xml", as the CopyNames
// cases show.
const std::regex kStamped("efuse_config[0-9]{8}_[0-9]{6}\\.xml");

} // namespace

TEST_F(CfgToXmlTest, KeyOfEitherCurveReachesTheImageThroughTheCopy) {
    for (const char* curve : {"curve_256", "curve_224"}) {
        SCOPED_TRACE(curve);
        // Copies left by the previous curve are removed first, so exactly one stamped copy is
        // counted for this curve.
        for (const auto& old : Copies(kStamped)) std::filesystem::remove(old);
        auto args = KeyArgs(curve);
        args.xmlfile = dir.Path("efuse_config.xml");
        std::filesystem::copy_file(kSample, args.xmlfile, std::filesystem::copy_options::overwrite_existing);
        const Bytes input = ReadBytes(args.xmlfile);

        capture.clear();
        EXPECT_EQ(CfgToXml(args), 0);
        // CfgToXml writes only a copy; the input's bytes must equal those read before the call.
        EXPECT_EQ(ReadBytes(args.xmlfile), input) << "the input is unchanged";
        EXPECT_TRUE(Has("Input xml file Valid! :)", Level::Info));
        EXPECT_TRUE(Has("Cfg xml file Valid! :)", Level::Info));
        const auto copies = Copies(kStamped);
        ASSERT_EQ(copies.size(), 1u);

        auto gen = args;
        gen.xmlfile = copies[0];
        gen.outfile = dir.Path("keyed.bin");
        ASSERT_EQ(Generate(gen), 0) << capture.Text();
        // The raw key is 64 bytes for curve_256 and 56 bytes for curve_224; padding it with zeros
        // to 64 matches what CfgToXml writes.
        Bytes key = *CurveKeys::GetPubkeyGeneral(CurveKeys::KeyArgsFrom(args), args.pubkeyfilebl);
        EXPECT_EQ(key.size(), std::string(curve) == "curve_256" ? 64u : 56u);
        key.resize(64, 0);
        const Bytes image = ReadBytes(gen.outfile);
        // The image must be 148 bytes long, and its bytes 40 up to 104, 64 in all, must equal the
        // padded key.
        ASSERT_EQ(image.size(), 148u);
        EXPECT_EQ(Bytes(image.begin() + 40, image.begin() + 104), key);
    }
}

TEST_F(CfgToXmlTest, MissingFilesAreCheckedKeySchemaXmlInThatOrder) {
    SharedDefs::ParaArgs a;
    a.pubkeyfilebl = dir.Path("no.pem");
    a.xsdfile = dir.Path("no.xsd");
    a.xmlfile = dir.Path("no.xml");
    // With all three files missing, only the key file is reported, so it is checked first. The
    // second case has a key and the schema, so the XML file is reported.
    EXPECT_EQ(CfgToXml(a), SharedDefs::FileNotExistErr);
    EXPECT_EQ(Lines(Level::Error), std::vector<std::string>{"keyfile " + a.pubkeyfilebl + " does not exist"});

    capture.clear();
    a = KeyArgs("curve_256");
    a.xmlfile = dir.Path("no.xml");
    EXPECT_EQ(CfgToXml(a), SharedDefs::FileNotExistErr);
    EXPECT_EQ(Lines(Level::Error), std::vector<std::string>{"xmlfile " + a.xmlfile + " does not exist"});
    // A missing input must leave no .xml file of any name in the folder.
    EXPECT_TRUE(Copies(std::regex(".*\\.xml")).empty());
}

// Every sw-ecdsa below every efuse-config gets exactly the key's digits;
// comments and attributes stay; another input encoding becomes UTF-8.
TEST_F(CfgToXmlTest, EditReachesEveryKeyElementAndKeepsTheRest) {
    auto args = KeyArgs("curve_224");
    args.xmlfile = dir.Write("cfg.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                        "<efuse a=\"1\"><!-- keep \xE9 -->\n"
                                        "<efuse-config><sw-ecdsa/><sw-ecdsa>\n  old\n  <!--c--></sw-ecdsa>"
                                        "</efuse-config>\n<efuse-config><sw-ecdsa k=\"v\">x</sw-ecdsa></efuse-config>"
                                        "<sw-ecdsa>top</sw-ecdsa></efuse>\n");
    // The copy is made all the same; the answer tells the input failed the check.
    EXPECT_EQ(CfgToXml(args), SharedDefs::FileCheckErr);
    // This document fails the schema, yet the copy is still written, as the checks below rely on.
    EXPECT_TRUE(Has("Input xml file not valid! :(", Level::Error));
    EXPECT_TRUE(Has("Cfg xml file not valid! :(", Level::Error));
    // A curve_224 key is 56 bytes, so 8 zero bytes pad it to 64.
    EXPECT_TRUE(Has("src bytes len 56, pad zero len 8, pad to 64 bytes ", Level::Info));
    const auto copies = Copies(std::regex("cfg[0-9]{8}_[0-9]{6}\\.xml"));
    ASSERT_EQ(copies.size(), 1u);
    const Bytes raw = ReadBytes(copies[0]);
    const std::string text(raw.begin(), raw.end());
    // The input declares ISO-8859-1; the copy must declare UTF-8 and carry the comment's non-ASCII
    // byte re-encoded as two UTF-8 bytes.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<!-- keep \xC3\xA9 -->"), std::string::npos) << text;
    EXPECT_NE(text.find("<efuse a=\"1\">"), std::string::npos);
    // A sw-ecdsa directly under the root is not a target, so its text "top" must remain.
    EXPECT_NE(text.find("<sw-ecdsa>top</sw-ecdsa>"), std::string::npos) << "not below efuse-config";

    const XmlDocument copy = XmlDocument::Read(copies[0]);
    const auto keys = EFuseXmlCfg().find_nodes(copy, "efuse-config/sw-ecdsa");
    // Three matches: the empty element, the one holding "old" and a comment, and the one with
    // attribute k.
    ASSERT_EQ(keys.size(), 3u);
    for (const auto* node : keys) {
        const auto digits = ElementText(node);
        ASSERT_TRUE(digits);
        // 56 key bytes give 112 hex digits, and the 8 pad bytes give 16 zero digits. Every node
        // must hold the same text.
        EXPECT_TRUE(std::regex_match(*digits, std::regex("[0-9a-f]{112}0{16}"))) << *digits;
        EXPECT_EQ(*digits, *ElementText(keys[0]));
    }
    // Replacing the text keeps the element's other children, here the "<!--c-->" comment.
    EXPECT_NE(text.find("<!--c-->"), std::string::npos) << "child nodes stay";
    EXPECT_NE(text.find("k=\"v\""), std::string::npos);
}

TEST_F(CfgToXmlTest, CopyNames) {
    const std::time_t t = 1705311005; // 2024-01-15 09:30:05 UTC
    // Pinning TZ to UTC makes the stamp in the expected names independent of the machine's zone;
    // setenv changes it for the whole process.
    setenv("TZ", "UTC", 1);
    tzset();
    const EFuseXmlCfg cfg;
    // Each pair is an input path and the copy name expected for the pinned time. Some get the
    // stamp and ".xml" in place of their last extension; others keep the whole name with ".tmp"
    // appended. The folder part of the path is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"cfg/efuse_config.xml", "cfg/efuse_config20240115_093005.xml"},
        {"/abs/EFUSE.XML", "/abs/EFUSE.XML.tmp"},
        {"cfg/a.b.xml", "cfg/a.b.xml.tmp"},
        {"cfg/a.xml.bak", "cfg/a.xml20240115_093005.xml"},
        {"efuse_config.xml", "efuse_config20240115_093005.xml"}, // a bare name stays in the current folder
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cfg.RenameXml(in, t), out) << in;
    // A name with no extension at all is refused with std::invalid_argument.
    EXPECT_THROW(cfg.RenameXml("cfg/noext", t), std::invalid_argument);
}

TEST_F(CfgToXmlTest, NodeTextEditsAndPadding) {
    const XmlDocument doc =
        XmlDocument::Read(Doc("t.xml", "<efuse-config><sw-ecdsa>ab<b/>tail</sw-ecdsa></efuse-config>"));
    EFuseXmlCfg cfg;
    const auto nodes = cfg.find_nodes(doc, "efuse-config/sw-ecdsa");
    ASSERT_EQ(nodes.size(), 1u);
    // With true as the third argument, the text is appended to the leading run: "ab" becomes
    // "abcd", while "<b/>" and "tail" stay after it.
    cfg.change_node_text(nodes, "cd", true);
    EXPECT_EQ(ElementText(nodes[0]), "abcd");
    // Setting empty text removes the leading text node, so ElementText gives nullopt while the
    // child element stays.
    cfg.change_node_text(nodes, "", false, true);
    EXPECT_EQ(ElementText(nodes[0]), std::nullopt);
    EXPECT_EQ(ChildElements(nodes[0]).size(), 1u);
    // Paths start at the root's children, so a bare "sw-ecdsa", which sits one level deeper,
    // matches nothing.
    EXPECT_TRUE(cfg.find_nodes(doc, "sw-ecdsa").empty());

    // Input longer than 64 bytes comes back unchanged, not cut; empty input becomes 64 zero bytes,
    // and the log reports 64 bytes of padding.
    EXPECT_EQ(cfg.PadTo64Bytes(Bytes(70, 1)), Bytes(70, 1));
    EXPECT_EQ(cfg.PadTo64Bytes(Bytes{}), Bytes(64, 0));
    EXPECT_TRUE(Has("src bytes len 0, pad zero len 64, pad to 64 bytes ", Level::Info));
}
