// loadconfig: default outputs, stamped file names, first load wins, and the
// command-line formats of SetEmbedExeFormat.
#include "Formatters.h"
#include "Journal/LogMgr.h"

#include "JournalTestSupport.h"
#include "TestSupport/Fifo.h"

#include <gmock/gmock.h>

namespace {

using namespace Journal;
using TestSupport::ResetLogging;
using JournalTest::JournalFixture;
using JournalTest::ReadString;
using JournalTest::WriteFile;
using ::testing::MatchesRegex;
namespace fs = std::filesystem;

// Matches the start-time stamp that replaces ".strftime" in a file name. Its shape is four digits,
// then two-digit groups joined by dashes and underscores. The tests splice it between a base and
// ".log", so it must stay free of anchors.
constexpr const char* kStamp = R"([0-9]{4}-[0-9][0-9]-[0-9][0-9]-[0-9][0-9]_[0-9][0-9]_[0-9][0-9])";

// Captures standard output because loadconfig reports what it did there, as one line per event.
// The tests compare that text exactly, so stray prints from other code would break them.
std::string LoadAndCaptureStdout() {
    testing::internal::CaptureStdout();
    LogMgr::loadconfig();
    return testing::internal::GetCapturedStdout();
}

// Expects exactly one output on the root. It then returns it as a FileHandler. If the root is
// empty, at() throws; if the output is of another type, the reference dynamic_cast throws
// std::bad_cast. Either way the test fails by exception rather than reading past the vector.
FileHandler& OnlyFileOutput() {
    const auto hs = RootLogger().handlers();
    EXPECT_EQ(hs.size(), 1u);
    return dynamic_cast<FileHandler&>(*hs.at(0));
}

// Builds a logging.conf with the root at DEBUG and one file output. Its format is "%(levelname)s
// %(message)s", so a record of "first" at info reads "INFO first\n". Mode and delay are passed
// through unchecked.
std::string FileConf(const std::string& filename, const std::string& mode, int delay) {
    return "[root]\nlevel = DEBUG\nhandlers = file\n\n[handler_file]\nkind = file\nfilename = " + filename +
           "\nmode = " + mode + "\ndelay = " + std::to_string(delay) + "\nformat = %(levelname)s %(message)s\n";
}

// With no logging.conf, the default pair is attached: a console output and a plain file output,
// both at DEBUG. The file is not touched until the first record, so a stale file survives the load
// itself.
TEST_F(JournalFixture, WithoutConfigFileTheDefaultPairIsAttached) {
    dir.Write("logging_output.log", "stale\n");
    // The message names the missing path in the tool folder, which the fixture points at the
    // temporary folder.
    EXPECT_EQ(LoadAndCaptureStdout(),
              "logging config fail, " + dir.Path("logging.conf") + " does not exist, set default log\n");

    const auto hs = RootLogger().handlers();
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_TRUE(IsConsoleKind(*hs[0]));
    EXPECT_TRUE(IsPlainFileKind(*hs[1]));
    EXPECT_EQ(hs[0]->level(), Level::Debug);
    EXPECT_EQ(hs[1]->level(), Level::Debug);
    EXPECT_EQ(RootLogger().level(), Level::Debug);
    EXPECT_EQ(hs[0]->formatter()->formatText(), "%(asctime)s %(levelname)-8s %(message)s");
    // Each output has its own formatter object, so replacing or changing one leaves the other as
    // it was.
    EXPECT_NE(hs[0]->formatter(), hs[1]->formatter());
    EXPECT_EQ(dynamic_cast<FileHandler&>(*hs[1]).baseFilename(), dir.Path("logging_output.log"));
    // Opened and emptied by the first record: a run that logs nothing leaves
    // the file as it was.
    EXPECT_EQ(dir.Read("logging_output.log"), "stale\n");

    // First load wins: a second call prints nothing, attaches nothing, keeps the file.
    testing::internal::CaptureStderr();
    // The console also writes this record to standard error; capturing it keeps the test output
    // quiet.
    CModLog(std::string("Board0")).logDebug("hello");
    testing::internal::GetCapturedStderr();
    // A second load after outputs exist prints nothing and adds nothing. Otherwise the count would
    // become 4.
    EXPECT_EQ(LoadAndCaptureStdout(), "");
    EXPECT_EQ(RootLogger().handlerCount(), 2u);
    // The regex holds one line only, so the "stale" line is gone: the first record emptied the
    // file. "DEBUG" is padded to 8 characters by "%(levelname)-8s", then a space, then the module
    // prefix "[Board0]" and four spaces.
    EXPECT_THAT(dir.Read("logging_output.log"),
                MatchesRegex(R"([0-9]{4}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9],[0-9][0-9][0-9] DEBUG    \[Board0\]    hello
)"));
}

// Once the root has any output, loadconfig neither reads logging.conf (its text is not valid yet
// no error is printed) nor makes the default file.
TEST_F(JournalFixture, RootWithAnOutputIsLeftAlone) {
    dir.Write("logging.conf", "this is not read");
    RootLogger().addHandler(std::make_shared<StreamHandler>());
    EXPECT_EQ(LoadAndCaptureStdout(), "");
    EXPECT_EQ(RootLogger().handlerCount(), 1u);
    EXPECT_FALSE(fs::exists(dir.Path("logging_output.log")));
}

// With mode w+ and a delay, the ".strftime" marker is replaced by the start stamp. The folder is
// made at load time, but the file is made only at the first record.
TEST_F(JournalFixture, StampedNameGetsStartTimeAndItsFolder) {
    dir.Write("logging.conf", FileConf("logs/burn.strftime.log", "w+", 1));
    // The printed line shows the configured name, not the stamped one.
    EXPECT_EQ(LoadAndCaptureStdout(), "logger.handlers[Idx].baseFilename " + dir.Path("logs/burn.strftime.log") + "\n");

    FileHandler& out = OnlyFileOutput();
    EXPECT_TRUE(fs::is_directory(dir.Path("logs")));
    EXPECT_THAT(out.baseFilename(), MatchesRegex(dir.Path() + "/logs/burn" + kStamp + R"(\.log)"));
    EXPECT_TRUE(fs::is_empty(dir.Path("logs"))); // created by the first record, not before
    EXPECT_EQ(RootLogger().level(), Level::Debug);

    // At the first record the stamped file gets one formatted line. The configured name with its
    // literal ".strftime" is never created.
    RootLogger().info("first");
    EXPECT_EQ(ReadString(out.baseFilename()), "INFO first\n");
    EXPECT_FALSE(fs::exists(dir.Path("logs/burn.strftime.log")));
}

// Another run that started in the same second has taken the stamped name:
// this run writes a file of its own beside it and leaves that one whole.
TEST_F(JournalFixture, StampedNameTakenInTheSameSecondGetsASuffix) {
    // The stamped name is taken before the first record, which is possible because the delay keeps
    // the output from opening at load.
    dir.Write("logging.conf", FileConf("logs/burn.strftime.log", "w+", 1));
    LoadAndCaptureStdout();
    FileHandler& out = OnlyFileOutput();
    const std::string stamped = out.baseFilename();
    WriteFile(stamped, "the other run's line\n");

    RootLogger().info("mine");
    EXPECT_EQ(ReadString(stamped), "the other run's line\n");
    // The output takes a "-1" suffix before ".log". substr drops the last four characters, so
    // ".../burnSTAMP.log" becomes ".../burnSTAMP-1.log".
    EXPECT_EQ(out.baseFilename(), stamped.substr(0, stamped.size() - 4) + "-1.log");
    EXPECT_EQ(ReadString(out.baseFilename()), "INFO mine\n");
}

// A name that is only the marker and ".log" becomes the stamp alone, in the configuration's
// folder.
TEST_F(JournalFixture, BareStampEndingBecomesStampAlone) {
    dir.Write("logging.conf", FileConf(".strftime.log", "w+", 1));
    LoadAndCaptureStdout();
    EXPECT_THAT(OnlyFileOutput().baseFilename(), MatchesRegex(dir.Path() + "/" + kStamp + R"(\.log)"));
}

// What lies at the configured base name in the script folder.
enum class There { Nothing, File, Fifo, Link, DanglingLink, HardLink };

struct UnstampedCase {
    const char* what;
    const char* filename; // as configured, relative to the configuration's folder
    const char* mode;
    int delay;
    There there;
    const char* linkTo;  // the link's target or the hard link's other name, relative to the script folder
    const char* movesTo; // the file the output takes there, or nullptr: it keeps its configured name
    std::string why = ""; // said of what is there when it keeps its name ("@" stands for the script folder)
};

// Not marked for the stamp: the output moves onto a log of its base name in
// the script folder (links followed), saying so in one line when that is
// another file. Nothing there leaves the configured name with the line that
// says so; anything else there leaves it with one line that names what is
// there, unless the output names that very file, whose open then says it.
TEST_F(JournalFixture, UnstampedNamesMoveOnlyOntoALogInTheScriptFolder) {
    // The reason printed for anything at the base name that does not end in ".log".
    const char* const notLogName = "is not named *.log";
    // The rows show that a stamp needs mode w+, a delay and the lowercase marker all together.
    // Mode a, no delay or capitals each leave the name unstamped, and it is then handled like any
    // other name.
    const UnstampedCase cases[] = {
        {"mode a", "sub/burn.strftime.log", "a", 1, There::Nothing, nullptr, nullptr},
        {"mode a, file present", "sub/burn.strftime.log", "a", 1, There::File, nullptr, "burn.strftime.log"},
        {"no delay", "sub/burn.strftime.log", "w+", 0, There::Nothing, nullptr, nullptr},
        {"capitals", "sub/burn.STRFTIME.LOG", "w+", 1, There::Nothing, nullptr, nullptr},
        {"capitals, file present: no log name", "sub/burn.STRFTIME.LOG", "w+", 1, There::File, nullptr, nullptr,
         notLogName},
        {"short name", "sub/x.log", "w+", 1, There::Nothing, nullptr, nullptr},
        {"a configuration of that name", "sub/pkg.ini", "w", 1, There::File, nullptr, nullptr, notLogName},
        {"a key of that name", "/nonexistent/dir/bl_priv.key", "a", 1, There::File, nullptr, nullptr, notLogName},
        {"the log itself", "run.log", "w", 1, There::File, nullptr, "run.log"},
        {"a FIFO of that name", "sub/run.log", "a", 1, There::Fifo, nullptr, nullptr, "is a FIFO"},
        {"the FIFO it names", "run.log", "a", 1, There::Fifo, nullptr, nullptr},
        {"a link to a key", "sub/run.log", "a", 1, There::Link, "keys/bl_priv.key", nullptr,
         "leads to @/keys/bl_priv.key, not named *.log"},
        {"a link to another log", "sub/run.log", "w", 1, There::Link, "logs/kept.log", "logs/kept.log"},
        {"a link to nothing", "sub/run.log", "a", 1, There::DanglingLink, "logs/gone.log", nullptr},
        {"a second name of a key", "sub/run.log", "a", 1, There::HardLink, "keys/bl_priv.key", nullptr,
         "has another name too (a hard link)"},
    };
    // Each row gets its own folder and tool-folder scope. Logging is reset so loadconfig runs
    // again; otherwise the first load would win and the row would test nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JournalTest::TempDir d;
        TestSupport::ToolDirScope scope(d.Path());
        ResetLogging();
        // Makes the folders that links and their targets are written into.
        for (const char* sub : {"sub", "keys", "logs"}) fs::create_directory(d.Path(sub));
        // Only the last component counts. "sub/burn.strftime.log" is looked for as
        // "burn.strftime.log" in the script folder.
        const std::string base = fs::path(c.filename).filename().string();
        if (c.there == There::File) d.Write(base, "");
        if (c.there == There::Fifo) TestSupport::MakeFifo(d.Path(base));
        // A link's target is made as an empty file. DanglingLink is excluded so its target stays
        // missing.
        if (c.there == There::Link || c.there == There::HardLink) d.Write(c.linkTo, "");
        // The hard-link row gives the key a second name at the base. Every other row with linkTo,
        // dangling or not, gets a symbolic link there instead.
        if (c.there == There::HardLink) fs::create_hard_link(d.Path(c.linkTo), d.Path(base));
        else if (c.linkTo) fs::create_symlink(d.Path(c.linkTo), d.Path(base));
        d.Write("logging.conf", FileConf(c.filename, c.mode, c.delay));

        const std::string printed = LoadAndCaptureStdout();
        // An absolute name is expected as written. A relative one is expected under the
        // configuration's folder.
        const std::string configured = c.filename[0] == '/' ? c.filename : d.Path(c.filename);
        // canonical follows links. A link at the base leading to "logs/kept.log" therefore reports
        // the real path of kept.log.
        const std::string moved = c.movesTo ? fs::canonical(d.Path(c.movesTo)).string() : "";
        std::string expected = "logger.handlers[Idx].baseFilename " + configured + "\n";
        std::string why = c.why;
        // The "@" in a reason becomes the canonical script folder. In the link-to-key row this
        // yields ".../keys/bl_priv.key".
        if (const auto at = why.find('@'); at != std::string::npos) why.replace(at, 1, fs::canonical(d.Path()).string());
        // Three outcomes. A row with a reason and no move keeps its name and gives that reason.
        // "mode a" with nothing there prints the set-logout failure line. "the FIFO it names" and
        // "the log itself" name the base directly, so after the first line nothing more is
        // expected: no failure line for the FIFO and no "moved" line for run.log.
        if (!c.movesTo && !why.empty())
            expected += "log file " + configured + " keeps its name: " + d.Path(base) + " " + why + "\n";
        else if (!c.movesTo && c.there != There::Fifo)
            expected += "set logout file  fail, " + d.Path(base) + " \n";
        else if (c.filename != base)
            expected += "log file " + configured + " moved to " + moved + ", the log of that name in the tool folder\n";
        EXPECT_EQ(printed, expected);
        // Where the output ends up: the followed target when it moved, else the configured name.
        EXPECT_EQ(OnlyFileOutput().baseFilename(), c.movesTo ? moved : configured);
        // Clears this row's outputs before the next row's fresh load.
        ResetLogging();
    }
}

// A file stands where the "blocker" folder must be, so the log folder cannot be made. The stamped
// rename fails, the fallback to a stamped name in the tool folder fails too, and the output keeps
// its configured name.
TEST_F(JournalFixture, RefusedFolderLeavesTheConfiguredName) {
    dir.Write("blocker", "a file where a folder should be");
    dir.Write("logging.conf", FileConf("blocker/logs/burn.strftime.log", "w+", 1));
    const std::string printed = LoadAndCaptureStdout();
    const std::string configured = dir.Path("blocker/logs/burn.strftime.log");
    EXPECT_THAT(printed, MatchesRegex("logger\\.handlers\\[Idx\\]\\.baseFilename " + configured + "\n" +
                                      "rename logout file  fail, burn" + kStamp + "\\.log \n" +
                                      "set logout file  fail, " + dir.Path() + "/burn" + kStamp + "\\.log \n"));
    EXPECT_EQ(OnlyFileOutput().baseFilename(), configured);
}

TEST_F(JournalFixture, BrokenConfigFileFallsBackToTheDefaultPair) {
    dir.Write("logging.conf", "[root]\nlevel = LOUD\nhandlers = console\n");
    EXPECT_EQ(LoadAndCaptureStdout(), "logging config fail, " + dir.Path("logging.conf") +
                                          ": line 2: unknown level \"LOUD\", set default log\n");
    EXPECT_EQ(RootLogger().handlerCount(), 2u);
    testing::internal::CaptureStderr();
    RootLogger().info("first record");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(dir.Path("logging_output.log")));
}

// Outputs are attached in the order listed, each with its own level. The root at INFO drops the
// debug record before any output sees it. The file has no format line, so it gets the message
// alone.
TEST_F(JournalFixture, ConfigFileOutputsInOrderWithTheirLevels) {
    dir.Write("logging.conf", "# outputs\n[root]\nlevel = INFO\nhandlers = console, file\n"
                                    "[handler_console]\nkind = console\nlevel = WARNING\n"
                                    "[handler_file]\nkind = file\nfilename = run.log\nmode = w\n");
    EXPECT_EQ(LoadAndCaptureStdout(), "logger.handlers[Idx].baseFilename " + dir.Path("run.log") + "\n");
    const auto hs = RootLogger().handlers();
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_TRUE(IsConsoleKind(*hs[0]));
    EXPECT_EQ(hs[0]->level(), Level::Warning);
    EXPECT_EQ(RootLogger().level(), Level::Info);
    RootLogger().debug("dropped");
    RootLogger().info("kept");
    EXPECT_EQ(dir.Read("run.log"), "kept\n");
}

// A formatter that cannot tell its format text.
class MuteFormatter : public Formatter {
public:
    // Always throws when asked for its text, so SetEmbedExeFormat must catch and report it.
    std::optional<std::string> formatText() const override { throw std::runtime_error("no text"); }
};

// A subclass of FileHandler. The checks further down show its formatter and level are both left
// alone.
class DerivedFileHandler : public FileHandler {
public:
    using FileHandler::FileHandler;
};

// Builds a root with a console and six file outputs, one for each case SetEmbedExeFormat must
// handle. All are at DEBUG, so any level change is visible.
struct EmbedSetup {
    std::shared_ptr<StreamHandler> console = std::make_shared<StreamHandler>();
    std::shared_ptr<FileHandler> plain;      // "%(levelname)s %(message)s": replaced
    std::shared_ptr<FileHandler> withProc;   // mentions "process": kept
    std::shared_ptr<FileHandler> noFmt;      // no formatter: stays without
    std::shared_ptr<FileHandler> noText;     // formatter without text: kept
    std::shared_ptr<FileHandler> broken;     // formatter that throws: reported
    std::shared_ptr<DerivedFileHandler> derived;

    // The third argument delays opening, so no file is made in the folder.
    explicit EmbedSetup(const JournalTest::TempDir& d) {
        plain = std::make_shared<FileHandler>(d.Path("p.log"), "w", true);
        withProc = std::make_shared<FileHandler>(d.Path("q.log"), "w", true);
        noFmt = std::make_shared<FileHandler>(d.Path("r.log"), "w", true);
        noText = std::make_shared<FileHandler>(d.Path("s.log"), "w", true);
        broken = std::make_shared<FileHandler>(d.Path("t.log"), "w", true);
        derived = std::make_shared<DerivedFileHandler>(d.Path("u.log"), "w", true);
        plain->setFormatter(std::make_shared<Formatter>("%(levelname)s %(message)s"));
        withProc->setFormatter(std::make_shared<Formatter>("[processed] %(message)s"));
        // A default-built Formatter has no format text, which puts this output in the "kept" case.
        noText->setFormatter(std::make_shared<Formatter>());
        broken->setFormatter(std::make_shared<MuteFormatter>());
        derived->setFormatter(std::make_shared<Formatter>("%(message)s"));
        // The braced list converts each pointer to shared_ptr<Handler> so that one loop can add
        // them. The list order becomes the root's output order.
        for (std::shared_ptr<Handler> h : std::initializer_list<std::shared_ptr<Handler>>{
                 console, plain, withProc, noFmt, noText, broken, derived}) {
            h->setLevel(Level::Debug);
            RootLogger().addHandler(h);
        }
        RootLogger().setLevel(Level::Debug);
    }
};

// With verbose 0, the console gets an EmbedExeFormatter, and only the plain file's format is
// replaced. Every output except the subclass drops to INFO, while the root stays at DEBUG.
TEST_F(JournalFixture, EmbedExeFormatQuietRun) {
    EmbedSetup s(dir);
    const auto withProcFmt = s.withProc->formatter();
    const auto noTextFmt = s.noText->formatter();
    const auto derivedFmt = s.derived->formatter();

    testing::internal::CaptureStdout();
    LogMgr::SetEmbedExeFormat(0);
    // This single line comes from the output whose formatter throws; the spelling is the one
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "update file formmater error\n");

    EXPECT_NE(dynamic_cast<EmbedExeFormatter*>(s.console->formatter().get()), nullptr);
    EXPECT_EQ(s.plain->formatter()->formatText(),
              "%(asctime)s [Process-%(process)s] %(levelname)-8s %(message)s");
    EXPECT_EQ(s.withProc->formatter(), withProcFmt);
    EXPECT_EQ(s.noFmt->formatter(), nullptr);
    EXPECT_EQ(s.noText->formatter(), noTextFmt);
    EXPECT_EQ(s.derived->formatter(), derivedFmt);
    // Each pointer is wrapped as shared_ptr<Handler> so the braced list has a single element type.
    for (const auto& h : {std::shared_ptr<Handler>(s.console), std::shared_ptr<Handler>(s.plain),
                          std::shared_ptr<Handler>(s.withProc), std::shared_ptr<Handler>(s.noFmt),
                          std::shared_ptr<Handler>(s.noText), std::shared_ptr<Handler>(s.broken)})
        EXPECT_EQ(h->level(), Level::Info);
    EXPECT_EQ(s.derived->level(), Level::Debug);
    EXPECT_EQ(RootLogger().level(), Level::Debug);
}

// For verbose 1 and for no value, no level changes.
TEST_F(JournalFixture, EmbedExeFormatKeepsLevelsUnlessVerboseIsZero) {
    // The default-built optional stands for a verbose value that was not given.
    for (std::optional<long long> verbose : {std::optional<long long>(1), std::optional<long long>()}) {
        // Needed on every pass because EmbedSetup adds seven more outputs to the root.
        ResetLogging();
        EmbedSetup s(dir);
        testing::internal::CaptureStdout();
        LogMgr::SetEmbedExeFormat(verbose);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.console->level(), Level::Debug);
        EXPECT_EQ(s.plain->level(), Level::Debug);
        EXPECT_NE(dynamic_cast<EmbedExeFormatter*>(s.console->formatter().get()), nullptr);

        // Run twice: the console gets a fresh formatter, the file keeps its process format.
        const auto fileFmt = s.plain->formatter();
        const auto consoleFmt = s.console->formatter();
        testing::internal::CaptureStdout();
        LogMgr::SetEmbedExeFormat(verbose);
        testing::internal::GetCapturedStdout();
        // The second call leaves the file's formatter, since its text now mentions the process.
        // The console gets a new formatter object each time.
        EXPECT_EQ(s.plain->formatter(), fileFmt);
        EXPECT_NE(s.console->formatter(), consoleFmt);
    }
}

} // namespace
