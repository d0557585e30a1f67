// The facility under the module loggers: formatters, outputs, levels, kinds.
#include "Journal/ExceptionHook.h"
#include "Formatters.h"
#include "Journal/LogFacility.h"

#include "JournalTestSupport.h"
#include "SharedDefs/UserBreak.h"

#include <gmock/gmock.h>

#include <new>
#include <typeinfo>

namespace {

using namespace Journal;
using TestSupport::LogCapture;
using JournalTest::JournalFixture;
using ::testing::MatchesRegex;

// Defaults to an Info record from process 1234, which the process cases below expect; created is
// set so asctime has a time to render.
LogRecord Record(const std::string& message, Level level = Level::Info, long pid = 1234) {
    LogRecord r;
    r.level = level;
    r.message = message;
    r.process = pid;
    r.created = std::chrono::system_clock::now();
    return r;
}

struct FormatCase {
    const char* fmt;
    Level level;
    const char* expected;
};

// Width, precision and fill work as in printf. "-8s" pads on the right, "8s" pads on the left,
// ".3s" cuts "DEBUG" to "DEB" and "08d" zero-fills 1234 to "00001234". Error's number is 40, the
// logger name is "root", and "%%" gives one "%".
TEST(Formatter, RendersPlaceholders) {
    const FormatCase cases[] = {
        {"%(levelname)-8s|%(message)s", Level::Info, "INFO    |msg"},
        {"%(levelname)-8s|", Level::Critical, "CRITICAL|"},
        {"%(levelname)8s|", Level::Warning, " WARNING|"},
        {"[Process-%(process)s] %(message)s", Level::Info, "[Process-1234] msg"},
        {"%(process)08d", Level::Info, "00001234"},
        {"%(levelno)d %(name)s", Level::Error, "40 root"},
        {"%(levelname).3s", Level::Debug, "DEB"},
        {"100%% %(message)s", Level::Info, "100% msg"},
        {"plain", Level::Info, "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(Formatter(c.fmt).format(Record("msg", c.level)), c.expected) << c.fmt;
}

TEST(Formatter, AscTimeAndFailureText) {
    // asctime renders as date, time and milliseconds after a comma.
    EXPECT_THAT(Formatter("%(asctime)s %(message)s").format(Record("x")),
                MatchesRegex(R"([0-9]{4}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9],[0-9][0-9][0-9] x)"));
    LogRecord r = Record("Uncaught exception");
    r.excText = "disk full";
    // Exception text goes on a line of its own after the message.
    EXPECT_EQ(Formatter("%(message)s").format(r), "Uncaught exception\ndisk full");
}

TEST(Formatter, RefusesBadFormatText) {
    // Each text is refused when the Formatter is built, not when a record is rendered. The cases
    // are an unknown key, a missing or wrong conversion, a "%" not followed by "(" or "%", an
    // unclosed name and a lone "%".
    for (const char* bad : {"%(bogus)s", "%(message)", "%(message)d", "100% done", "%(message", "%"})
        EXPECT_THROW(Formatter{bad}, std::invalid_argument) << bad;
}

TEST(Formatter, WithoutTextRendersMessageAndReportsNone) {
    // A Formatter built without text reports none and renders the bare message.
    Formatter f;
    EXPECT_FALSE(f.formatText().has_value());
    EXPECT_EQ(f.format(Record("m")), "m");
    EXPECT_EQ(Formatter("%(message)s").formatText(), "%(message)s");
}

// Both embed formatters share one default text with no level in it, so an Error record renders the
// same as an Info one.
TEST(Formatter, EmbedFormattersPutProcessIdFirst) {
    EmbedExeFormatter exe;
    EmbedFileFormatter file;
    EXPECT_EQ(exe.fmt_default, "[Process-%(process)s] %(message)s");
    EXPECT_EQ(file.fmt_default, exe.fmt_default);
    EXPECT_EQ(exe.format(Record("Burn OK!")), "[Process-1234] Burn OK!");
    EXPECT_EQ(file.format(Record("Burn OK!", Level::Error)), "[Process-1234] Burn OK!");
}

// An operator reads these lines: the cause in words, never a C++ type name.
TEST(ExceptionHook, DescribesTheCauseInWords) {
    // A plain failure gives its own text, and a user break gives "stopped by" with its cause. Out
    // of memory and other standard faults have fixed words, and an empty text or a non-standard
    // thrown value gets a fallback. A null pointer gives an empty string.
    EXPECT_EQ(DescribeException(std::make_exception_ptr(std::runtime_error("boom"))), "boom");
    EXPECT_EQ(DescribeException(std::make_exception_ptr(SharedDefs::UserBreak())),
              "stopped by " + SharedDefs::BreakCause());
    EXPECT_EQ(DescribeException(std::make_exception_ptr(std::bad_alloc())), "out of memory");
    EXPECT_EQ(DescribeException(std::make_exception_ptr(std::bad_cast())), "an internal fault of the tool (bad_cast)");
    EXPECT_EQ(DescribeException(std::make_exception_ptr(std::runtime_error(""))), "a failure that gives no text");
    EXPECT_EQ(DescribeException(std::make_exception_ptr(42)), "unknown exception");
    EXPECT_EQ(DescribeException(std::exception_ptr{}), "");
}

// The capture keeps only the record's message, while the file output's default formatter puts the
// exception text on the next line.
TEST_F(JournalFixture, HandleExceptionWritesOneErrorRecord) {
    LogCapture cap;
    auto out = std::make_shared<FileHandler>(dir.Path("hook.log"), "w");
    RootLogger().addHandler(out);
    handleException(std::make_exception_ptr(std::out_of_range("index 7")), RootLogger());
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, Level::Error);
    EXPECT_EQ(cap.lines()[0].text, "Uncaught exception");
    EXPECT_EQ(dir.Read("hook.log"), "Uncaught exception\nindex 7\n");
}

// Inherits FileHandler's constructors unchanged, so it differs from it only in its type.
class DerivedFileHandler : public FileHandler {
public:
    using FileHandler::FileHandler;
};

// The kind checks match the exact type, so a subclass of FileHandler is neither a plain file nor a
// console output.
TEST_F(JournalFixture, KindsCompareExactly) {
    StreamHandler console;
    FileHandler file(dir.Path("a.log"), "a", true);
    DerivedFileHandler derived(dir.Path("b.log"), "a", true);
    EXPECT_TRUE(IsConsoleKind(console));
    EXPECT_FALSE(IsPlainFileKind(console));
    EXPECT_FALSE(IsConsoleKind(file));
    EXPECT_TRUE(IsPlainFileKind(file));
    EXPECT_FALSE(IsConsoleKind(derived));
    EXPECT_FALSE(IsPlainFileKind(derived));
}

// With delay set, nothing is created until the first record. The name held at that moment is the
// one opened, and a rename after that only changes the name.
TEST_F(JournalFixture, DelayedFileOpensUnderTheNameHeldAtFirstRecord) {
    auto out = std::make_shared<FileHandler>(dir.Path("first.log"), "w+", true);
    EXPECT_EQ(out->mode(), "w+");
    EXPECT_TRUE(out->delay());
    RootLogger().addHandler(out);
    RootLogger().setLevel(Level::Debug);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("first.log")));
    out->setBaseFilename(dir.Path("second.log"));
    RootLogger().info("one");
    out->setBaseFilename(dir.Path("third.log")); // already open: keeps writing where it is
    RootLogger().info("two");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("first.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("third.log")));
    EXPECT_EQ(dir.Read("second.log"), "one\ntwo\n");
}

TEST_F(JournalFixture, OpenModes) {
    dir.Write("w.log", "old\n");
    dir.Write("a.log", "old\n");
    FileHandler w(dir.Path("w.log"), "w");
    FileHandler a(dir.Path("a.log"), "a");
    // "w" empties the file just before its first line, not before: an output
    // refused in between leaves the file as it was.
    EXPECT_EQ(dir.Read("w.log"), "old\n");
    w.handle(Record("new"));
    EXPECT_EQ(dir.Read("w.log"), "new\n");
    a.handle(Record("new"));
    EXPECT_EQ(dir.Read("a.log"), "old\nnew\n");
    // "r" is refused as a mode, and a missing folder fails at construction even though "w" empties
    // nothing until the first line.
    EXPECT_THROW(FileHandler(dir.Path("x.log"), "r"), std::invalid_argument);
    EXPECT_THROW(FileHandler(dir.Path("missing/x.log"), "w"), std::system_error);
}

// The two levels filter one after the other. At Debug, "d" passes the logger but not the Info
// output. At Error, the logger drops "w" and "c" reaches both outputs.
TEST_F(JournalFixture, LoggerAndOutputLevelsDropLowerRecords) {
    auto all = std::make_shared<FileHandler>(dir.Path("all.log"), "w");
    auto infoUp = std::make_shared<FileHandler>(dir.Path("info.log"), "w");
    infoUp->setLevel(Level::Info);
    RootLogger().addHandler(all);
    RootLogger().addHandler(infoUp);
    RootLogger().addHandler(all); // attaching twice keeps one
    EXPECT_EQ(RootLogger().handlerCount(), 2u);

    RootLogger().setLevel(Level::Debug);
    RootLogger().debug("d");
    RootLogger().info("i");
    RootLogger().setLevel(Level::Error);
    RootLogger().warning("w");
    RootLogger().critical("c");
    EXPECT_EQ(dir.Read("all.log"), "d\ni\nc\n");
    EXPECT_EQ(dir.Read("info.log"), "i\nc\n");
}

// With no outputs attached, Warning and above still go to standard error as the bare message,
// while Info goes nowhere.
TEST_F(JournalFixture, WithoutOutputsWarningsStillReachStderr) {
    RootLogger().setLevel(Level::Debug);
    testing::internal::CaptureStderr();
    RootLogger().info("quiet");
    RootLogger().warning("loud");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
}

} // namespace
