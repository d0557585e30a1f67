// The generation command and the generator's own program.
#include "OtpBuilder/Generate.h"

#include <filesystem>
#include <sys/wait.h>

#include "BuilderFixture.h"
#include "OtpBuilder/XmlDocument.h"
#include "SharedDefs/ErrorCodes.h"

using namespace OtpBuilder;
using namespace BuilderTest;
using Journal::Level;
using SharedDefs::Bytes;

namespace {

// Each test gets a temporary folder `dir`, and every generation in it writes to the same
// `efuse.bin`, so `Out` always reads what the latest `Generate` call left there.
class GenerateTest : public BuilderFixture {
protected:
    // Only the schema, document and output paths are set; every other field of `ParaArgs` keeps
    // its default.
    SharedDefs::ParaArgs Args(const std::string& xsd, const std::string& xml) const {
        SharedDefs::ParaArgs a;
        a.xsdfile = xsd;
        a.xmlfile = xml;
        a.outfile = dir.Path("efuse.bin");
        return a;
    }
    Bytes Out() const { return ReadBytes(dir.Path("efuse.bin")); }
};

} // namespace

TEST_F(GenerateTest, RefusalsWriteNoFile) {
    const std::string invalid = Doc("invalid.xml", "<efuse-config/>");
    const std::string notSchema = dir.Write("plain.xsd", "<?xml version=\"1.0\"?><plain/>");
    struct Case {
        std::string what, xsd, xml;
        int ret;
        std::vector<std::string> errors; // leading error lines
    };
    const std::string missing = dir.Path("missing");
    // The paths are checked schema first, so with both files missing only the `xsdfile` line is
    // expected to lead. The folder case names no error line because its message carries the
    // parser's text.
    const Case cases[] = {
        {"both missing", missing + ".xsd", missing + ".xml", SharedDefs::FileNotExistErr,
         {"xsdfile " + missing + ".xsd does not exist"}},
        {"xml missing", kSchema, missing + ".xml", SharedDefs::FileNotExistErr,
         {"xmlfile " + missing + ".xml does not exist"}},
        {"schema is a folder", dir.Path(), kSample, SharedDefs::FileCheckErr, {}},
        {"schema is no XSD", notSchema, kSample, SharedDefs::FileCheckErr, {"xsd validator except ! :("}},
        {"xml fails the schema", kSchema, invalid, SharedDefs::FileCheckErr, {"Not valid! :("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture is cleared for each case, so the Info count after the loop sees only the
        // last case, where the document fails the schema.
        capture.clear();
        // The file is seeded with "keep" before each call. Those four bytes must still be there
        // afterwards, which shows that a refusal never truncates or replaces an existing output.
        dir.Write("efuse.bin", "keep");
        EXPECT_EQ(Generate(Args(c.xsd, c.xml)), c.ret);
        const auto errors = Lines(Level::Error);
        // More error lines may follow the expected leading ones, so this checks at least that many
        // rather than an exact count.
        ASSERT_GE(errors.size(), c.errors.size()) << capture.Text();
        for (std::size_t i = 0; i < c.errors.size(); ++i) EXPECT_EQ(errors[i], c.errors[i]);
        EXPECT_EQ(Out(), (Bytes{'k', 'e', 'e', 'p'}));
    }
    // The schema failure's second line is libxml2's own message; the XML
    // failure's report follows it in nine lines.
    EXPECT_EQ(Lines(Level::Info).size(), 9u);
}

TEST_F(GenerateTest, ASchemaThatCannotBeReadSaysSo) {
    EXPECT_EQ(Generate(Args(dir.Path(), kSample)), SharedDefs::FileCheckErr);
    const auto errors = Lines(Level::Error);
    ASSERT_FALSE(errors.empty()) << capture.Text();
    // Calling `rfind` with position 0 is a prefix test. The parser's reason follows the colon and
    // is not pinned.
    EXPECT_EQ(errors.front().rfind("xsdfile " + dir.Path() + " cannot be used as a schema: ", 0), 0u) << errors.front();
}

TEST_F(GenerateTest, SchemaErrorCarriesTheParserMessage) {
    EXPECT_EQ(Generate(Args(dir.Write("plain.xsd", "<?xml version=\"1.0\"?><plain/>"), kSample)),
              SharedDefs::FileCheckErr);
    const auto errors = Lines(Level::Error);
    // Exactly two error lines are expected: the fixed "xsd validator except" line and the parser's
    // own message.
    ASSERT_EQ(errors.size(), 2u) << capture.Text();
    EXPECT_FALSE(errors[1].empty());
}

TEST_F(GenerateTest, ValidSampleReplacesTheOutput) {
    // The file starts as three bytes. Reading back 148 shows it was replaced, not appended to. The
    // sample leaves all 116 data bytes zero.
    dir.Write("efuse.bin", "old");
    EXPECT_EQ(Generate(Args(kSchema, kSample)), 0);
    EXPECT_TRUE(Has("Valid! :)", Level::Info));
    const Bytes image = Out();
    ASSERT_EQ(image.size(), 148u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 116), Bytes(116, 0));
}

TEST_F(GenerateTest, XmlThatIsNoFileOrNoXmlFailsTheCall) {
    // An unreadable or malformed document escapes `Generate` as an exception rather than a return
    // code, and no output file appears.
    EXPECT_THROW(Generate(Args(kSchema, dir.Path())), XmlParseError);
    EXPECT_THROW(Generate(Args(kSchema, dir.Write("broken.xml", "<efuse>"))), XmlParseError);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("efuse.bin")));
}

// A document cut short is named with its file and the line where the parser
// met its end, for the closing line of the command that reads it.
TEST_F(GenerateTest, AParseErrorNamesTheFileAndTheLine) {
    const std::string cut = dir.Write("cut.xml", "<?xml version=\"1.0\"?>\n<efuse>\n  <efuse-config>\n");
    try {
        Generate(Args(kSchema, cut));
        ADD_FAILURE() << "no parse error";
    } catch (const XmlParseError& e) {
        EXPECT_EQ(std::string(e.what()), cut + ":4: Premature end of data in tag efuse-config line 3");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("efuse.bin")));
}

// The program, started without options in a folder with the two default
// files, writes the default image file; a document that fails the schema
// gives a non-zero status and no file.
TEST_F(GenerateTest, StandaloneProgramUsesItsDefaultsAndRefusesAnInvalidDocument) {
    std::filesystem::copy_file(kSchema, dir.Path("efuse_config.xsd"));
    std::filesystem::copy_file(kSample, dir.Path("efuse_config.xml"));
    // The command runs the program from the folder with its output sent to `out.log`. The result
    // is the exit code, or -1 when the process ended without exiting normally, for example by a
    // signal.
    auto run = [&](const std::string& options) {
        const std::string command =
            "cd '" + dir.Path() + "' && '" + BURN_OTPBUILDER_PROGRAM + "' " + options + " >out.log 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(""), 0);
    // With no options the program reads `efuse_config.xsd` and `efuse_config.xml` and writes
    // `efuse_config.bin`.
    EXPECT_EQ(ReadBytes(dir.Path("efuse_config.bin")).size(), 148u);

    Doc("invalid.xml", "<efuse-burnlist><burn-hwaes>1</burn-hwaes></efuse-burnlist>");
    // `-m` names the document and `-o` the output. Failing the schema must give a non-zero status
    // and leave no `invalid.bin`.
    EXPECT_NE(run("-m invalid.xml -o invalid.bin"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("invalid.bin")));
}
