#include "SetupArgs/IniFile.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "SharedDefs/UserBreak.h"
#include "TestSupport/IniContents.h"
#include "TestSupport/NestedReferences.h"
#include "IniParse.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

using ini_test::Parse;
using TestSupport::DataPath;
using TestSupport::NestedReferences;
using TestSupport::ReadString;
using TestSupport::TempDir;

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniFileRead, RulesTable) {
    const ReadCase cases[] = {
        {"equals", "[s]\nk = v\n", "s", "k", "v"},
        {"colon", "[s]\nk: v\n", "s", "k", "v"},
        {"first separator wins", "[s]\nk: a=b:c\n", "s", "k", "a=b:c"},
        {"blanks stripped", "[s]\n  k   =   v  x   \n", "s", "k", "v  x"},
        {"key folded on read", "[s]\nMyKey = 1\n", "s", "mykey", "1"},
        {"key folded on lookup", "[s]\nmykey = 1\n", "s", "MYKEY", "1"},
        {"empty value", "[s]\nk =\n", "s", "k", ""},
        {"hash inside value", "[s]\nk = a # b ; c\n", "s", "k", "a # b ; c"},
        {"comments skipped", "# c\n; c\n[s]\n  # indented comment\nk = v\n", "s", "k", "v"},
        {"continuation", "[s]\nk = a\n  b\n\tc\n", "s", "k", "a\nb\nc"},
        {"empty line inside value", "[s]\nk = a\n\n  b\n", "s", "k", "a\n\nb"},
        {"comment inside value skipped", "[s]\nk = a\n# x\n  b\n", "s", "k", "a\nb"},
        {"trailing empty lines dropped", "[s]\nk = a\n  b\n\n\n", "s", "k", "a\nb"},
        {"empty first line of value", "[s]\nk =\n  b\n", "s", "k", "\nb"},
        {"indented key is continuation", "[s]\na = 1\n  b = 2\n", "s", "a", "1\nb = 2"},
        {"same indent is a new key", "[s]\n  a = 1\n  b = 2\n", "s", "b", "2"},
        {"default seen in section", "[DEFAULT]\nd = 9\n[s]\nk = 1\n", "s", "d", "9"},
        {"section overrides default", "[DEFAULT]\nd = 9\n[s]\nd = 1\n", "s", "d", "1"},
        {"default read directly", "[DEFAULT]\nd = 9\n[s]\n", "DEFAULT", "d", "9"},
        {"double percent", "[s]\nk = 50%% off\n", "s", "k", "50% off"},
        {"reference", "[s]\nb = /x\nk = %(b)s/y\n", "s", "k", "/x/y"},
        {"reference name folded", "[s]\nb = /x\nk = %(B)s\n", "s", "k", "/x"},
        {"reference to default", "[DEFAULT]\nb = /d\n[s]\nk = %(b)s\n", "s", "k", "/d"},
        {"default refers to section key", "[DEFAULT]\nk = %(b)s!\n[s]\nb = x\n", "s", "k", "x!"},
        {"nested references", "[s]\na = 1\nb = %(a)s2\nc = %(b)s3\n", "s", "c", "123"},
        {"percent in referenced value", "[s]\na = 5%%\nk = %(a)s\n", "s", "k", "5%"},
        {"section name kept with case", "[Sec]\nk = 1\n[sec]\nk = 2\n", "Sec", "k", "1"},
        {"text after header ignored", "[s] ; note\nk = 1\n", "s", "k", "1"},
        {"crlf line ends", "[s]\r\nk = v\r\n", "s", "k", "v"},
        {"lone cr line ends", "[s]\rk = v\r  w\r", "s", "k", "v\nw"},
        {"utf8 value", "[s]\nk = \xe8\xb7\xaf\xe5\xbe\x84\n", "s", "k", "\xe8\xb7\xaf\xe5\xbe\x84"},
        {"bom skipped", "\xEF\xBB\xBF[s]\nk = v\n", "s", "k", "v"},
        {"duplicate DEFAULT header", "[DEFAULT]\na = 1\n[DEFAULT]\nb = 2\n[s]\n", "s", "b", "2"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ASSERT_NO_THROW(ini.ReadString(c.text));
        EXPECT_EQ(ini.Get(c.section, c.key), c.expected);
    }
}

struct ErrorCase {
    const char* name;
    std::string text;
    IniErrorKind kind;
    std::size_t line;
};

TEST(IniFileRead, ErrorsTable) {
    const ErrorCase cases[] = {
        {"duplicate section", "[a]\nk = 1\n[b]\n[a]\n", IniErrorKind::DuplicateSection, 4},
        {"duplicate key", "[a]\nk = 1\nK = 2\n", IniErrorKind::DuplicateOption, 3},
        {"duplicate key in DEFAULT", "[DEFAULT]\nk = 1\n[DEFAULT]\nk = 2\n", IniErrorKind::DuplicateOption, 4},
        {"key before section", "# c\nk = 1\n[a]\n", IniErrorKind::MissingSectionHeader, 2},
        {"no separator", "[a]\njustaword\n", IniErrorKind::Syntax, 2},
        {"empty key", "[a]\n= v\n", IniErrorKind::Syntax, 2},
        {"empty brackets", "[a]\n[]\n", IniErrorKind::Syntax, 2},
        {"invalid utf8", "[a]\nk = ok\nv = \xff\xfe\n", IniErrorKind::BadEncoding, 3},
        {"truncated utf8", "[a]\nk = \xe8\xb7\n", IniErrorKind::BadEncoding, 2},
        {"overlong utf8", "[a]\nk = \xc0\xaf\n", IniErrorKind::BadEncoding, 2},
        {"surrogate utf8", "[a]\nk = \xed\xa0\x80\n", IniErrorKind::BadEncoding, 2},
        {"bom not at start", "[a]\n\xEF\xBB\xBF[b]\n", IniErrorKind::Syntax, 2},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        try {
            ini.ReadString(c.text);
            ADD_FAILURE() << "read did not fail";
        } catch (const IniError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            if (c.line) {
                EXPECT_EQ(e.line(), c.line) << e.what();
            }
        }
    }
}

// A long text is checked for UTF-8 a piece of 256 KiB at a time (a stop is
// looked for between pieces): a character across a piece's end is read
// whole, and a bad byte on either side of it is found on its own line.
TEST(IniFileRead, ALongTextIsCheckedForUtf8AcrossItsPieces) {
    constexpr std::size_t kPiece = 256 << 10;
    const std::string head = "[a]\nk = ";
    // around begins on the last byte of the first piece.
    const auto across = [&](const std::string& around) {
        return head + std::string(kPiece - 1 - head.size(), 'x') + around + "\nj = 1\n";
    };
    const IniFile ok = Parse(across("\xe8\xb7\xaf"));
    EXPECT_EQ(ok.Get("a", "k").substr(kPiece - 1 - head.size()), "\xe8\xb7\xaf");
    const ErrorCase cases[] = {
        {"truncated across", across("\xe8\xb7"), IniErrorKind::BadEncoding, 2},
        {"overlong across", across("\xc0\xaf"), IniErrorKind::BadEncoding, 2},
        {"bad byte after", across("x\n\xff"), IniErrorKind::BadEncoding, 3},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        try {
            ini.ReadString(c.text);
            ADD_FAILURE() << "read did not fail";
        } catch (const IniError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
    }
}

// A stop ends the read of a long text, read whole or passing over refused
// lines, and the document stays as it was.
TEST(IniFileRead, AStopEndsTheReadOfALongTextAndLeavesTheDocument) {
    std::string text;
    for (int n = 0; n < 20000; ++n) text += "[s" + std::to_string(n) + "]\nk = v\n";
    const std::function<void(IniFile&)> reads[] = {
        [&](IniFile& ini) { ini.ReadString(text); },
        [&](IniFile& ini) { ini.ReadStringPassingOver(text); },
    };
    for (const auto& read : reads) {
        IniFile ini = Parse("[kept]\nk = 1\n");
        {
            const SharedDefs::BreakScope command;
            SharedDefs::RequestUserBreak();
            EXPECT_THROW(read(ini), SharedDefs::UserBreak);
        }
        SharedDefs::ResetUserBreak();
        EXPECT_EQ(ini.Sections(), std::vector<std::string>{"kept"});
        read(ini);
        EXPECT_EQ(ini.Sections().size(), 20001u);
    }
}

// Passing over reads a refused line as a comment: the document is the one the
// text gives with those lines made comments, whatever stands around them (a
// continued value goes on past one), and each is counted.
TEST(IniFileRead, PassingOverTakesEachRefusedLineForAComment) {
    struct Case {
        const char* name;
        std::string text;
        std::string commented;
        std::size_t passed;
    };
    const Case cases[] = {
        {"none", "[a]\nk = 1\n", "[a]\nk = 1\n", 0},
        {"every kind once", "k = 0\n[a]\nk = 1\nK = 2\nword\n= v\n[b]\nx = \xff\n[a]\ny = 3\n",
         ";\n[a]\nk = 1\n;\n;\n;\n[b]\n;\n;\ny = 3\n", 6},
        {"inside a continued value", "[a]\nk = one\nword\n  two\n\t\xe9\n  three\n",
         "[a]\nk = one\n;\n  two\n;\n  three\n", 2},
        {"legacy bytes in comments", "[a]\n; caf\xe9\n# \xe9t\xe9\nk = 1\n", "[a]\n;\n;\nk = 1\n", 2},
        {"a shallower refused line leaves the key's indent", "[a]\n    k = 1\n  word\n   j = 2\n",
         "[a]\n    k = 1\n;\n   j = 2\n", 1},
    };
    const auto values = [](const IniFile& ini) {
        std::vector<std::string> out;
        for (const std::string& sect : ini.Sections())
            for (const std::string& key : ini.Options(sect)) out.push_back(sect + "." + key + "=" + ini.Get(sect, key));
        return out;
    };
    // The verdict given beside is what a plain read throws: bytes that are
    // not UTF-8 before the first refused line, as that read looks at them
    // first.
    const auto plainError = [](const std::string& text) -> std::string {
        try {
            IniFile plain;
            plain.ReadString(text, "c.ini");
        } catch (const IniError& e) {
            return e.what();
        }
        return "";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile passing;
        EXPECT_EQ(passing.ReadStringPassingOver(c.text), c.passed);
        EXPECT_EQ(values(passing), values(Parse(c.commented)));
        IniFile once;
        std::optional<IniError> strict;
        EXPECT_EQ(once.ReadStringPassingOver(c.text, "c.ini", strict), c.passed);
        EXPECT_EQ(values(once), values(passing));
        EXPECT_EQ(strict ? std::string(strict->what()) : "", plainError(c.text));
    }
    // References that expand past the bound still fail: no line to pass over.
    IniFile wide;
    EXPECT_THROW(wide.ReadStringPassingOver(NestedReferences("[s]\n", std::string(64, 'x'))), IniError);
    std::optional<IniError> strict;
    EXPECT_THROW(wide.ReadStringPassingOver(NestedReferences("[s]\n", std::string(64, 'x')), "w.ini", strict),
                 IniError);
    ASSERT_TRUE(strict);
    EXPECT_EQ(strict->kind(), IniErrorKind::ExpansionTooLarge);
}

TEST(IniFileRead, ValueErrorsTable) {
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        IniErrorKind kind;
    };
    const Case cases[] = {
        {"lone percent", "[s]\nk = 50% off\n", "k", IniErrorKind::Interpolation},
        {"percent at end", "[s]\nk = 50%\n", "k", IniErrorKind::Interpolation},
        {"reference without s", "[s]\nb = 1\nk = %(b)d\n", "k", IniErrorKind::Interpolation},
        {"empty reference", "[s]\nk = %()s\n", "k", IniErrorKind::Interpolation},
        {"unclosed reference", "[s]\nk = %(b\n", "k", IniErrorKind::Interpolation},
        {"missing referenced key", "[s]\nk = %(nope)s\n", "k", IniErrorKind::Interpolation},
        {"reference loop", "[s]\na = %(b)s\nb = %(a)s\n", "a", IniErrorKind::Interpolation},
        {"self reference", "[s]\na = x%(a)s\n", "a", IniErrorKind::Interpolation},
        {"missing key", "[s]\na = 1\n", "b", IniErrorKind::NoOption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = Parse(c.text);
        try {
            (void)ini.Get("s", c.key);
            ADD_FAILURE() << "Get did not fail";
        } catch (const IniError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
    // A value that cannot be expanded can still be read as stored.
    EXPECT_EQ(Parse("[s]\nk = 50% off\n").GetRaw("s", "k"), "50% off");
    EXPECT_THROW((void)Parse("[s]\n").Get("t", "k"), IniError);
}

TEST(IniFileRead, ReferenceChainUpToTenLevels) {
    // A chain of ten values that hold references expands; eleven is refused
    // as a probable loop.
    std::string text = "[s]\nv0 = end\n";
    for (int i = 1; i <= 11; ++i)
        text += "v" + std::to_string(i) + " = %(v" + std::to_string(i - 1) + ")s\n";
    const IniFile ini = Parse(text);
    EXPECT_EQ(ini.Get("s", "v10"), "end");
    EXPECT_THROW((void)ini.Get("s", "v11"), IniError);
}

std::string ReadFailure(std::string_view text) {
    IniFile ini;
    try {
        ini.ReadString(text, "cfg.ini");
    } catch (const IniError& e) {
        EXPECT_EQ(e.kind(), IniErrorKind::ExpansionTooLarge) << e.what();
        EXPECT_TRUE(ini.Sections().empty()) << "a failed read changes nothing";
        return e.what();
    }
    return "read";
}

// The read refuses a file whose references would expand beyond the bound,
// measuring them without expanding them, and names the file, the section
// and the first key that would; values that stay within the bound read.
TEST(IniFileRead, ReferencesThatExpandBeyondTheBoundFailTheRead) {
    const std::size_t max = IniFile::MaxExpansion;
    const std::string fill(64, 'x');
    const struct {
        const char* what;
        std::string text;
        const char* failure; // "" for a read that succeeds
    } cases[] = {
        {"a small file expanding to gigabytes", NestedReferences("[s]\n", fill), "cfg.ini: [s] v4: "},
        {"references to empty values are counted", NestedReferences("[s]\n", ""), "cfg.ini: [s] v6: "},
        {"in DEFAULT itself", NestedReferences("[DEFAULT]\n", fill) + "[s]\n", "cfg.ini: [DEFAULT] v4: "},
        {"a DEFAULT chain only a section's own key makes large",
         NestedReferences("[DEFAULT]\n", "", 6) + "[quiet]\nk = 1\n[s]\nv0 = " + fill + "\n", "cfg.ini: [s] v4: "},
        {"within the bound exactly", "[s]\nv = " + std::string(max - 1, 'x') + "\nk = %(v)s\n", ""},
        {"one byte beyond", "[s]\nv = " + std::string(max, 'x') + "\nk = %(v)s\n", "cfg.ini: [s] k: "},
        {"a long value without references", "[s]\nv = " + std::string(2 * max, 'x') + "\n", ""},
        {"a loop is left to the lookup", "[s]\na = %(b)s%(b)s\nb = %(a)s%(a)s\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string result = ReadFailure(c.text);
        if (*c.failure == '\0') {
            EXPECT_EQ(result, "read");
            continue;
        }
        EXPECT_EQ(result.rfind(c.failure, 0), 0u) << result;
        EXPECT_NE(result.find("beyond 65536 bytes"), std::string::npos) << result;
    }
    EXPECT_LT(NestedReferences("[s]\n", fill).size(), 600u);
    EXPECT_EQ(Parse("[s]\nv = " + std::string(max - 1, 'x') + "\nk = %(v)s\n").Get("s", "k").size(), max - 1);
}

// A lookup keeps the bound too: a value made large after the read is
// refused as unreadable, and nesting deeper than allowed stays a lookup
// failure however large it would be; a chain far longer than the allowed
// depth is measured without exhausting the stack.
TEST(IniFileRead, LookupsKeepTheBound) {
    IniFile ini = Parse("[s]\nv0 = x\n");
    for (int i = 1; i <= 9; ++i) {
        std::string refs;
        for (int k = 0; k < 8; ++k) refs += "%(v" + std::to_string(i - 1) + ")s";
        ini.SetRaw("s", "v" + std::to_string(i), refs);
    }
    try {
        (void)ini.Get("s", "v9");
        ADD_FAILURE();
    } catch (const IniError& e) {
        EXPECT_EQ(e.kind(), IniErrorKind::Interpolation) << e.what();
        EXPECT_NE(std::string(e.what()).find("'v9' in [s] expand beyond 65536 bytes"), std::string::npos) << e.what();
    }

    // c0 refers to c1 and so on; the last holds the text.
    const int length = 20000;
    std::string chain = "[s]\n";
    for (int i = 0; i < length; ++i)
        chain += "c" + std::to_string(i) + " = %(c" + std::to_string(i + 1) + ")s\n";
    chain += "c" + std::to_string(length) + " = " + std::string(1000, 'x') + "\n";
    const IniFile deep = Parse(chain);
    EXPECT_EQ(deep.Get("s", "c" + std::to_string(length - 10)), std::string(1000, 'x'));
    EXPECT_THROW((void)deep.Get("s", "c" + std::to_string(length - 11)), IniError);
}

TEST(IniFileRead, DefaultSectionIsNotASection) {
    const IniFile ini = Parse("[DEFAULT]\nd = 1\n[a]\nk = 2\nd = 3\n[b]\n");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(ini.HasSection("DEFAULT"));
    EXPECT_TRUE(ini.HasOption("b", "D"));
    EXPECT_FALSE(ini.HasOption("c", "d"));
    EXPECT_EQ(ini.Options("a"), (std::vector<std::string>{"k", "d"}));
    EXPECT_EQ(ini.Options("b"), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ini.OwnOptions("b"), std::vector<std::string>{});
}

TEST(IniFileRead, FailedReadLeavesDocumentUnchanged) {
    IniFile ini = Parse("[a]\nk = 1\n");
    EXPECT_THROW(ini.ReadString("[b]\nx = 1\n[b]\n"), IniError);
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{"a"});
    EXPECT_EQ(ini.WriteString(), "[a]\nk = 1\n");
}

TEST(IniFileRead, MissingFileFailsToOpen) {
    TempDir dir;
    IniFile ini;
    try {
        ini.ReadFile(dir.Path() + "/absent.ini");
        ADD_FAILURE();
    } catch (const IniError& e) {
        EXPECT_EQ(e.kind(), IniErrorKind::OpenFailed);
    }
    try {
        ini.ReadFile(dir.Path());
        ADD_FAILURE();
    } catch (const IniError& e) {
        EXPECT_EQ(e.kind(), IniErrorKind::OpenFailed);
    }
}

// Files are read in 64 KiB pieces: a file of exactly one piece and one
// beyond it both come back whole.
TEST(IniFileRead, FilesAcrossReadPiecesComeBackWhole) {
    TempDir dir;
    for (const std::size_t size : {std::size_t{65536}, std::size_t{70000}}) {
        const std::string head = "[s]\nk = ";
        const std::string value(size - head.size() - 1, 'v');
        const std::string path = dir.Path() + "/big.ini";
        TestSupport::WriteFile(path, head + value + "\n");
        IniFile ini;
        ini.ReadFile(path);
        EXPECT_EQ(ini.GetRaw("s", "k"), value) << size;
    }
}

// A file read and written again comes back byte for byte: comments, empty
// lines, spellings, line ends and the byte-order mark. Its content copied
// into a new document is written in the plain layout of the golden files.
TEST(IniFileWrite, ReadThenWriteGivesTheFileBackAndCopiesGiveTheGolden) {
    const std::string data = DataPath("ini/");
    for (const char* name : {"full", "bom"}) {
        SCOPED_TRACE(name);
        IniFile ini;
        ini.ReadFile(data + name + ".ini");
        EXPECT_EQ(ini.WriteString(), ReadString(data + name + ".ini"));

        IniFile plain;
        for (const std::string& key : ini.OwnOptions("DEFAULT")) plain.SetRaw("DEFAULT", key, ini.GetRaw("DEFAULT", key));
        for (const std::string& section : ini.Sections()) {
            plain.AddSection(section);
            for (const std::string& key : ini.OwnOptions(section)) plain.SetRaw(section, key, ini.GetRaw(section, key));
        }
        const std::string golden = ReadString(data + name + ".golden.ini");
        EXPECT_EQ(plain.WriteString(), golden);

        // The written form is a fixed point: reading it gives it back.
        IniFile again;
        again.ReadString(golden);
        EXPECT_EQ(again.WriteString(), golden);
    }
}

// Edits change their own lines only; everything else stays as written.
TEST(IniFileWrite, EditsKeepTheOtherLinesAsTheyWere) {
    const std::string text =
        "; head\n\n[a]\n# about k\nK=1\n# about m\nm : two\n  lines\n\n; before b\n[b]\nx = 1\n\n# end\n";
    const struct {
        const char* what;
        std::function<void(IniFile&)> edit;
        std::string expected;
    } cases[] = {
        {"nothing", [](IniFile&) {}, text},
        {"the same value set again", [](IniFile& i) { i.Set("a", "k", " 1 "); }, text},
        {"one value changed",
         [](IniFile& i) { i.Set("a", "k", "2"); },
         "; head\n\n[a]\n# about k\nk = 2\n# about m\nm : two\n  lines\n\n; before b\n[b]\nx = 1\n\n# end\n"},
        {"a multi-line value changed",
         [](IniFile& i) { i.Set("a", "m", "three\nlines"); },
         "; head\n\n[a]\n# about k\nK=1\n# about m\nm = three\n\tlines\n\n; before b\n[b]\nx = 1\n\n# end\n"},
        {"a key removed with its comment",
         [](IniFile& i) { i.RemoveOption("a", "k"); },
         "; head\n\n[a]\n# about m\nm : two\n  lines\n\n; before b\n[b]\nx = 1\n\n# end\n"},
        {"a key added after the section's last",
         [](IniFile& i) { i.Set("a", "new", "v"); },
         "; head\n\n[a]\n# about k\nK=1\n# about m\nm : two\n  lines\nnew = v\n\n; before b\n[b]\nx = 1\n\n# end\n"},
        {"a section removed with its comment",
         [](IniFile& i) { i.RemoveSection("b"); },
         "; head\n\n[a]\n# about k\nK=1\n# about m\nm : two\n  lines\n\n# end\n"},
        {"a section added after the end",
         [](IniFile& i) {
             i.AddSection("c");
             i.Set("c", "y", "2");
         },
         text + "\n[c]\ny = 2\n\n"},
    };
    for (const auto& c : cases) {
        IniFile ini = Parse(text);
        c.edit(ini);
        EXPECT_EQ(ini.WriteString(), c.expected) << c.what;
    }
    // New lines end as the file's lines do; a last line without its end
    // keeps it unless something follows.
    IniFile crlf = Parse("[a]\r\nk = 1\r\nz = 0");
    EXPECT_EQ(crlf.WriteString(), "[a]\r\nk = 1\r\nz = 0");
    crlf.Set("a", "k", "2\nmore");
    crlf.Set("a", "n", "3");
    EXPECT_EQ(crlf.WriteString(), "[a]\r\nk = 2\r\n\tmore\r\nz = 0\r\nn = 3\r\n");
    EXPECT_EQ(Parse("# only a comment").WriteString(), "# only a comment");
}

// A line read indented stays where it was, but never lands under a key line
// written less indented, where a read would join it to that key's value; a
// changed key keeps its indent. Whatever is written reads back as the
// document it was written from, and writes again to the same text.
TEST(IniFileWrite, NoLineJoinsTheValueAboveIt) {
    const struct {
        const char* what;
        std::string text;
        std::function<void(IniFile&)> edit;
        std::string expected;
    } cases[] = {
        {"an indented key changed", "[a]\n  x = 1\n  y = 2\n", [](IniFile& i) { i.Set("a", "x", "3"); },
         "[a]\n  x = 3\n  y = 2\n"},
        {"an indented key made multi-line", "[a]\n  x = 1\n  y = 2\n", [](IniFile& i) { i.Set("a", "x", "3\nmore"); },
         "[a]\n  x = 3\n  \tmore\n  y = 2\n"},
        {"DEFAULT moved before an indented header", "\x0c[b]\n[DEFAULT]\n!=", [](IniFile&) {},
         "[DEFAULT]\n!=\n[b]\n"},
        {"a key added before an indented header", "[a]\n  x = 1\n  [b]\n  y = 2\n",
         [](IniFile& i) { i.Set("a", "n", "v"); }, "[a]\n  x = 1\nn = v\n[b]\n  y = 2\n"},
        {"a key of a second DEFAULT header with its own continuation",
         "[DEFAULT]\na = 1\n[s]\n[DEFAULT]\n  b = 2\n    more\n", [](IniFile&) {},
         "[DEFAULT]\na = 1\nb = 2\n    more\n[s]\n"},
        {"a section removed between a key and an indented header", "[a]\nx = 1\n[b]\n  [c]\n  z = 3\n",
         [](IniFile& i) { i.RemoveSection("b"); }, "[a]\nx = 1\n[c]\n  z = 3\n"},
        {"a multi-line indented key changed", "[a]\n  x = 1\n    more\n  y = 2\n",
         [](IniFile& i) { i.Set("a", "x", "3"); }, "[a]\n  x = 3\n  y = 2\n"},
        {"comments before a second DEFAULT header", "[DEFAULT]\na = 1\n[s]\n# about b\n[DEFAULT]\nb = 2\n",
         [](IniFile&) {}, "[DEFAULT]\na = 1\n# about b\nb = 2\n[s]\n"},
        {"an empty DEFAULT keeps its comment", "[a]\n# note\n[DEFAULT]\n", [](IniFile&) {},
         "# note\n[DEFAULT]\n[a]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = Parse(c.text);
        c.edit(ini);
        const std::string written = ini.WriteString();
        EXPECT_EQ(written, c.expected);
        const IniFile back = Parse(written);
        EXPECT_EQ(TestSupport::IniContents(back), TestSupport::IniContents(ini));
        EXPECT_EQ(back.WriteString(), written);
    }
}

// The shipped, commented top configuration file survives a rewrite of one
// of its keys with all of its documentation.
TEST(IniFileWrite, ShippedConfigurationKeepsItsComments) {
    const std::string shipped = ReadString(DataPath("../../../config/config.ini"));
    ASSERT_NE(shipped.find("# Top configuration file"), std::string::npos);
    IniFile ini = Parse(shipped);
    EXPECT_EQ(ini.WriteString(), shipped);
    ini.Set("config", "baud", "921600");
    std::string expected = shipped;
    const std::string before = "\nbaud = 115200\n";
    const std::size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, before.size(), "\nbaud = 921600\n");
    EXPECT_EQ(ini.WriteString(), expected);
}

// Look-ups find a section through an index, kept in step with removals:
// the cost of a read, a look-up in every section and the removal of half of
// them grows with the number of sections, not with its square (ten times
// the sections may cost about ten times as much, not a hundred), whatever
// the machine's speed or build. Only the growth is compared, so a quadratic
// reader fails however fast the small case runs. The cost is this thread's
// processor time, which other programs on a busy machine do not add to.
TEST(IniFileRead, ManySectionsCostLittle) {
    const auto cpu_now = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    };
    const auto run = [&](int sections) {
        std::string text;
        for (int i = 0; i < sections; ++i) text += "[s" + std::to_string(i) + "]\nk = " + std::to_string(i) + "\n";
        const auto start = cpu_now();
        IniFile ini = Parse(text);
        for (int i = 0; i < sections; ++i) EXPECT_EQ(ini.Get("s" + std::to_string(i), "k"), std::to_string(i));
        for (int i = 0; i < sections; i += 2) EXPECT_TRUE(ini.RemoveSection("s" + std::to_string(i)));
        const auto took = cpu_now() - start;
        EXPECT_FALSE(ini.HasSection("s0"));
        EXPECT_EQ(ini.Get("s" + std::to_string(sections - 1), "k"), std::to_string(sections - 1));
        EXPECT_EQ(ini.Sections().size(), static_cast<std::size_t>(sections / 2));
        ini.AddSection("s0");
        EXPECT_EQ(ini.Sections().back(), "s0");
        EXPECT_TRUE(ini.HasSection("s1"));
        return took;
    };
    run(1000); // warm up
    // The fastest of three runs of each size evens out cache and allocator
    // effects.
    const auto fastest = [&](int sections) { return std::min({run(sections), run(sections), run(sections)}); };
    const auto small = fastest(2000);
    const auto large = fastest(20000);
    EXPECT_LT(large, small * 30);
}

TEST(IniFileWrite, GoldenValuesReadBack) {
    IniFile ini;
    ini.ReadFile(DataPath("ini/full.ini"));
    EXPECT_EQ(ini.Get("config", "ref"), "/opt/tool/images");
    EXPECT_EQ(ini.Get("config", "percent"), "50% done");
    EXPECT_EQ(ini.Get("Config", "multi"), "first\nsecond\n\nthird after empty\nfourth");
    EXPECT_EQ(ini.Get("Config", "after"), "1");
}

TEST(IniFileWrite, SetKeepsOrderAndAddsAtTheEnd) {
    IniFile ini = Parse("[b]\nz = 1\na = 2\n[a]\nk = 1\n");
    ini.Set("b", "Z", "9");
    ini.Set("b", "new", "x");
    ini.AddSection("c");
    ini.Set("c", "k", "v");
    ini.Set("DEFAULT", "d", "0");
    EXPECT_EQ(ini.WriteString(),
              "[DEFAULT]\nd = 0\n\n[b]\nz = 9\na = 2\nnew = x\n[a]\nk = 1\n\n[c]\nk = v\n\n");
    EXPECT_TRUE(ini.RemoveOption("b", "A"));
    EXPECT_FALSE(ini.RemoveOption("b", "a"));
    EXPECT_TRUE(ini.RemoveSection("a"));
    EXPECT_FALSE(ini.RemoveSection("a"));
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"b", "c"}));
}

TEST(IniFileWrite, SetValuesReadBackTheSame) {
    const char* values[] = {
        "plain", "", "100%", "%%", "%(notaref)s", "a\nb", "a\n\nb", "\nstarts empty",
        "C:\\dir\\file.bin", "# not a comment on the first line", "a = b : c", "\xe8\xb7\xaf",
    };
    const auto key = [](std::size_t i) { return "k" + std::to_string(i); };
    IniFile ini;
    ini.AddSection("s");
    for (std::size_t i = 0; i < std::size(values); ++i) ini.Set("s", key(i), values[i]);
    const IniFile back = Parse(ini.WriteString());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(ini.Get("s", key(i)), values[i]);
        EXPECT_EQ(back.Get("s", key(i)), values[i]);
    }
    EXPECT_EQ(ini.GetRaw("s", "k2"), "100%%");
}

TEST(IniFileWrite, SetDropsWhatAReadWouldDrop) {
    IniFile ini = Parse("[s]\n");
    ini.Set("s", "k", "  padded  \n  line two  \n\n");
    EXPECT_EQ(ini.Get("s", "k"), "padded\nline two");
    EXPECT_EQ(Parse(ini.WriteString()).Get("s", "k"), "padded\nline two");
}

TEST(IniFileWrite, RefusesWhatCannotBeWritten) {
    IniFile ini = Parse("[s]\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        IniErrorKind kind;
    };
    const Case cases[] = {
        {"t", "k", "v", IniErrorKind::NoSection},
        {"s", "", "v", IniErrorKind::BadName},
        {"s", "a=b", "v", IniErrorKind::BadName},
        {"s", "a:b", "v", IniErrorKind::BadName},
        {"s", " k", "v", IniErrorKind::BadName},
        {"s", "#k", "v", IniErrorKind::BadName},
        {"s", "[k", "v", IniErrorKind::BadName},
        {"s", "k", "a\r\nb", IniErrorKind::BadValue},
        {"s", "k", "a\n# b", IniErrorKind::BadValue},
        {"s", "k", "a\n  ; b", IniErrorKind::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        try {
            ini.Set(c.section, c.key, c.value);
            ADD_FAILURE();
        } catch (const IniError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
    EXPECT_THROW(ini.SetRaw("s", "k", "50% off"), IniError);
    ini.SetRaw("s", "k", "%(x)s and 50%%");
    EXPECT_EQ(ini.GetRaw("s", "k"), "%(x)s and 50%%");
    EXPECT_THROW(ini.AddSection("s"), IniError);
    EXPECT_THROW(ini.AddSection("DEFAULT"), IniError);
    EXPECT_THROW(ini.AddSection("a\nb"), IniError);
}

// The reader refuses a whole file for one byte that is not UTF-8, so such
// names and values are refused when set; the document stays writable.
TEST(IniFileWrite, RefusesTextThatIsNotUtf8) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        IniErrorKind kind;
    };
    const Case cases[] = {
        {"\x01\xf6", "k", "v", IniErrorKind::BadName},
        {"s", "\xf6", "v", IniErrorKind::BadName},
        {"s", "k", "\xf6", IniErrorKind::BadValue},
        {"s", "k", "ok\n\xe8\xb7", IniErrorKind::BadValue},
        {"s", "k", "\xc0\xaf", IniErrorKind::BadValue},
        {"s", "k", "\xed\xa0\x80", IniErrorKind::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        IniFile ini = Parse("[s]\nk = old\n");
        const auto expectRefused = [&](const std::function<void()>& store) {
            try {
                store();
                ADD_FAILURE();
            } catch (const IniError& e) {
                EXPECT_EQ(e.kind(), c.kind) << e.what();
            }
        };
        if (std::string(c.section) != "s") {
            expectRefused([&] { ini.AddSection(c.section); });
        } else {
            expectRefused([&] { ini.Set(c.section, c.key, c.value); });
            expectRefused([&] { ini.SetRaw(c.section, c.key, c.value); });
        }
        const IniFile back = Parse(ini.WriteString());
        EXPECT_EQ(back.Sections(), std::vector<std::string>{"s"});
        EXPECT_EQ(back.Get("s", "k"), "old");
    }
}

} // namespace
} // namespace SetupArgs
