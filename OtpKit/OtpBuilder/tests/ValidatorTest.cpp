// Schema validation: the shipped schema and sample, schema and document
// failures, the nine-line report, and a document that cannot reach outside.
#include "OtpBuilder/Validator.h"

#include "BuilderFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/PtyPair.h"

using namespace OtpBuilder;
using namespace BuilderTest;
using Journal::Level;

namespace {

class ValidatorTest : public BuilderFixture {};

const char kNotASchema[] = "<?xml version=\"1.0\"?><notaschema/>";

} // namespace

TEST_F(ValidatorTest, ShippedSampleAndGoldenFileSatisfyTheShippedSchemaSilently) {
    Validator v(kSchema);
    EXPECT_TRUE(v.validate(kSample));
    EXPECT_TRUE(v.validate(kData + "/golden.xml"));
    EXPECT_EQ(v.assert_validate(kSample), 0);
    EXPECT_TRUE(capture.lines().empty());
}

// Each group of the sample, complete as it stands there, as a document of its
// own: only the whole "efuse" document is one the generator may read.
TEST_F(ValidatorTest, OnlyTheWholeDocumentPasses) {
    Validator v(kSchema);
    const auto raw = ReadBytes(kSample);
    const std::string sample(raw.begin(), raw.end());
    for (const char* group : {"efuse-config", "efuse-burnlist", "ctrl-flags", "hw-trim"}) {
        const std::string open = std::string("<") + group + ">";
        const std::string close = std::string("</") + group + ">";
        const std::size_t from = sample.find(open);
        const std::size_t to = sample.find(close);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << group;
        const std::string doc = dir.Write(std::string(group) + ".xml", sample.substr(from, to + close.size() - from));
        EXPECT_FALSE(v.validate(doc)) << group;
    }
}

TEST_F(ValidatorTest, SchemaFilesThatCannotBeBuilt) {
    EXPECT_THROW(Validator(dir.Write("bad.xsd", "<xs:schema")), XmlParseError);
    EXPECT_THROW(Validator(dir.Path("missing.xsd")), XmlParseError);
    EXPECT_THROW(Validator(dir.Path()), XmlParseError); // a folder
    EXPECT_THROW(Validator(TestSupport::MakeFifo(dir.Path("fifo.xsd"))), XmlParseError);
    EXPECT_THROW(Validator("/dev/zero"), XmlParseError);
    EXPECT_THROW(Validator(dir.Write("plain.xsd", kNotASchema)), SchemaBuildError);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ValidatorTest, FailedValidationIsReportedInNineLines) {
    Validator v(kSchema);
    const std::string bad = Doc("bad.xml", "<efuse-config/>");
    EXPECT_FALSE(v.validate(bad));
    EXPECT_TRUE(capture.lines().empty()) << "validate itself logs nothing";
    EXPECT_EQ(v.assert_validate(bad), SharedDefs::FileCheckErr);
    const auto lines = Lines(Level::Info);
    ASSERT_EQ(lines.size(), 9u) << capture.Text();
    const char* labels[] = {"domain_name: ", "domain: ",  "filename: ", "level: ",    "level_name: ",
                            "line: ",        "message: ", "type: ",     "type_name: "};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[0], "domain_name: SCHEMASV");
    EXPECT_EQ(lines[2], "filename: " + bad);
    EXPECT_EQ(lines[4], "level_name: ERROR");
    EXPECT_EQ(lines[5], "line: 2");
    EXPECT_EQ(lines[8].rfind("type_name: SCHEMAV_", 0), 0u) << lines[8];
}

TEST_F(ValidatorTest, ReportDescribesTheLatestRunOnly) {
    Validator v(kSchema);
    const std::string a = Doc("a.xml", "<efuse-config/>");
    const std::string b = Doc("b.xml", "<unknown/>");
    EXPECT_FALSE(v.validate(a));
    EXPECT_FALSE(v.validate(b));
    EXPECT_EQ(v.assert_validate(dir.Path("no-such-file.xml")), SharedDefs::FileCheckErr);
    EXPECT_TRUE(Has("filename: " + b, Level::Info)) << capture.Text();
    EXPECT_FALSE(Has("filename: " + a, Level::Info));

    capture.clear();
    EXPECT_TRUE(v.validate(kSample));
    EXPECT_EQ(v.assert_validate(kSample), 0);
    EXPECT_TRUE(capture.lines().empty());

    // A document that is no XML fails the call and leaves the last run's log.
    EXPECT_THROW(v.validate(dir.Write("broken.xml", "<efuse>")), XmlParseError);
    EXPECT_TRUE(v.error_log().empty());
}

// External entities are neither loaded nor substituted: the document fails
// the schema instead of carrying another file's content.
TEST_F(ValidatorTest, ExternalEntitiesStayOutside) {
    const std::string secret = dir.Write("secret.txt", "0a0b0c0d0e");
    const std::string xml = dir.Write("xxe.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE efuse [<!ENTITY x SYSTEM \"" +
                                                     secret + "\">]>\n<efuse><efuse-config><hw-platspare>&x;"
                                                              "</hw-platspare></efuse-config></efuse>\n");
    const XmlDocument doc = XmlDocument::Read(xml);
    const auto nodes = ChildElements(ChildElements(doc.Root())[0]);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(ElementText(nodes[0]), std::nullopt);
    Validator v(kSchema);
    EXPECT_FALSE(v.validate(xml));
}

// A schema's include is read as every outside file is: a regular file is
// taken, a FIFO (nobody writes it) or a terminal fails the schema without
// being waited on or opened.
TEST_F(ValidatorTest, AnIncludedSchemaIsReadOnlyFromARegularFile) {
    const auto including = [&](const std::string& path) {
        return dir.Write("top.xsd", "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                    "<xs:include schemaLocation=\"" + path + "\"/></xs:schema>\n");
    };
    dir.Write("part.xsd", "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"efuse\" type=\"xs:string\"/></xs:schema>\n");
    Validator v(including("part.xsd"));
    EXPECT_TRUE(v.validate(dir.Write("doc.xml", "<?xml version=\"1.0\"?>\n<efuse>x</efuse>\n")));

    TestSupport::PtyPair pty;
    TestSupport::OpenWatch watch(pty.SlavePath());
    for (const std::string& path : {TestSupport::MakeFifo(dir.Path("fifo.xsd")), pty.SlavePath()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(Validator(including(path)), SchemaBuildError);
    }
    EXPECT_FALSE(watch.Opened()) << "the terminal was opened";
}
