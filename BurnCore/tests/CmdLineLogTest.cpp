// The program's logs, run as a subprocess from a temporary tool folder: one
// run, one log; the tool folder found from the program itself, however it is
// started; a log that cannot be opened (a FIFO, a device) said once without
// holding the run or changing its exit status; help texts and usage errors
// write no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <ctime>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "CmdLineProgram.h"
#include "SharedDefs/LocalTime.h"
#include "SharedDefs/UniqueFd.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Shell.h"
#include "TestSupport/Spawn.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

// The sample layout: the console marked so a test sees this file was read,
// one time-stamped file per run under logs/.
constexpr const char* kToolLogging = "[root]\nlevel = DEBUG\nhandlers = console, file\n"
                                     "[handler_console]\nkind = console\nlevel = INFO\n"
                                     "format = TOOLCONF %(message)s\n"
                                     "[handler_file]\nkind = file\nfilename = logs/burn.strftime.log\n"
                                     "mode = w+\ndelay = 1\nlevel = DEBUG\n"
                                     "format = [Process-%(process)s] %(message)s\n";

// Every regular file below dir, by path.
std::set<std::string> FilesUnder(const std::string& dir) {
    std::set<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.insert(it->path().string());
    return files;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two runs that start together, while an earlier run's logs hold every name
// that their start times can give: each run writes a complete log of its
// own, and no earlier log loses a line.
TEST_F(CmdLineProgram, RunsStartedTogetherEachKeepTheirOwnLog) {
    tool.Write("logging.conf", kToolLogging);
    // The earlier logs cover the next minutes; a run that starts later still
    // gets its own file, only without a suffix.
    const std::time_t now = std::time(nullptr);
    std::set<std::string> earlier;
    for (std::time_t t = now - 5; t < now + 300; ++t)
        earlier.insert(tool.Write("logs/burn" + SharedDefs::LocalTimeText(t, "%Y-%m-%d-%H_%M_%S") + ".log",
                                  "an earlier run's line\n"));

    const pid_t first = Start("list_com", "first.out");
    const pid_t second = Start("list_com", "second.out");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tool.Read("first.out") << tool.Read("second.out");
    }

    std::set<std::string> pids;
    int own = 0;
    for (const std::string& path : FilesUnder(tool.Path("logs"))) {
        const std::string text = TestSupport::ReadString(path);
        if (earlier.count(path)) {
            EXPECT_EQ(text, "an earlier run's line\n") << path;
            continue;
        }
        ++own;
        std::smatch name;
        const std::string base = fs::path(path).filename().string();
        ASSERT_TRUE(std::regex_match(base, name, std::regex(R"((burn[-0-9_]+?)(-\d+)?\.log)"))) << base;
        if (earlier.count(tool.Path("logs/" + name[1].str() + ".log"))) {
            EXPECT_TRUE(name[2].matched) << base << ": a taken name without a suffix";
        }
        // Complete, and one run's alone: every line carries the same process.
        std::set<std::string> inFile;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(^\[Process-(\d+)\] )"))) << line;
            inFile.insert(m[1]);
        }
        EXPECT_EQ(inFile.size(), 1u) << path;
        EXPECT_NE(text.find("----- useful serial port list"), std::string::npos) << path;
        pids.insert(inFile.begin(), inFile.end());
    }
    EXPECT_EQ(own, 2);
    EXPECT_EQ(pids.size(), 2u);
}

// Without logging.conf every run writes "logging_output.log", rewritten each
// run; a run never empties it while another run still writes it.
TEST_F(CmdLineProgram, ARunNeverEmptiesTheDefaultLogOfARunStillGoing) {
    tool.Write("logging_output.log", "the other run's line\n");
    {
        // Held as a running tool holds its log.
        const auto held = SharedDefs::UniqueFd::Open(File("logging_output.log"), O_RDWR);
        ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
        const auto r = Run("list_com");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(tool.Read("logging_output.log"), "the other run's line\n");
        EXPECT_NE(tool.Read("logging_output-1.log").find("useful serial port list"), std::string::npos);
    }
    ASSERT_EQ(Run("list_com").status, 0);
    const std::string text = tool.Read("logging_output.log");
    EXPECT_EQ(text.find("the other run's line"), std::string::npos);
    EXPECT_NE(text.find("useful serial port list"), std::string::npos);
}

// Started through PATH, through a symlink or by a relative path from another
// folder, the program reads its own folder's logging.conf, logs there, and
// writes nothing where it was started.
TEST_F(CmdLineProgram, TheToolFolderIsFoundFromTheProgramItself) {
    tool.Write("logging.conf", kToolLogging);
    TestSupport::TempDir elsewhere;
    const std::string cwd = elsewhere.Path("cwd");
    fs::create_directory(cwd);
    fs::create_symlink(File("BurnCore"), elsewhere.Path("burncore-link"));
    const struct {
        const char* how;
        std::string program;
    } ways[] = {
        {"through PATH", "PATH='" + tool.Path() + "':\"$PATH\" BurnCore"},
        {"through a symlink", elsewhere.Path("burncore-link")},
        {"by a relative path", fs::relative(File("BurnCore"), cwd).string()},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const std::size_t logsBefore = FilesUnder(tool.Path("logs")).size();
        const auto r = TestSupport::RunShell("cd '" + cwd + "' && " + way.program + " list_com");
        EXPECT_EQ(r.status, 0) << r.output;
        // The console's format in the tool's logging.conf, until the command
        // line gives the console its own.
        EXPECT_NE(r.output.find("TOOLCONF "), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("logging config fail"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(cwd)) << fs::directory_iterator(cwd)->path();
        EXPECT_EQ(FilesUnder(tool.Path("logs")).size(), logsBefore + 1);
    }
}

// A log output that is a FIFO (nobody reads it) or a device, in every open
// mode: the run ends as it would have with a good log (its end is the event
// waited for, within a safety bound), the problem said once on standard error
// with the path, and in no other line.
TEST_F(CmdLineProgram, ALogThatIsNoFileNeverHoldsTheRunAndIsSaidOnce) {
    const std::map<std::string, int> runs{{"list_com", 0}, {"genimghd flexfile0", 1}};
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* is;
    } kinds[] = {
        {"FIFO", [](const std::string& p) { TestSupport::MakeFifo(p); }, "a FIFO"},
        {"device", [](const std::string& p) { fs::create_symlink("/dev/full", p); }, "a character device"},
    };
    for (const char* mode : {"a", "a+", "w", "w+"}) {
        tool.Write("logging.conf", std::string("[root]\nlevel = DEBUG\nhandlers = file\n"
                                               "[handler_file]\nkind = file\nfilename = run.log\nmode = ") +
                                       mode + "\ndelay = 1\n");
        for (const auto& [args, status] : runs) {
            SCOPED_TRACE(std::string(mode) + " " + args);
            fs::remove(File("run.log"));
            tool.Write("run.log", "");
            ASSERT_EQ(Run(args).status, status);
            EXPECT_NE(tool.Read("run.log"), "");

            for (const auto& kind : kinds) {
                SCOPED_TRACE(kind.what);
                fs::remove(File("run.log"));
                kind.make(File("run.log"));
                const pid_t pid = Start(args, "run.out");
                EXPECT_EQ(TestSupport::WaitExitWithin(pid, std::chrono::minutes(2)), status) << "the run ended";
                const std::string out = tool.Read("run.out");
                EXPECT_EQ(Occurrences(out, "--- Logging error --- cannot open log file " + File("run.log") + ": it is " +
                                               kind.is),
                          1u)
                    << out;
                EXPECT_EQ(Occurrences(out, "Logging error"), 1u) << out;
                // The one line that names the log: nothing else is said of it.
                EXPECT_EQ(Occurrences(out, File("run.log")),
                          1u + Occurrences(out, "logger.handlers[Idx].baseFilename " + File("run.log")))
                    << out;
            }
        }
    }
}

// A help text, a usage error or a missing subcommand ends the run before
// anything is logged: no file appears, with or without logging.conf.
TEST_F(CmdLineProgram, HelpAndUsageErrorsWriteNoFile) {
    for (const bool withConf : {false, true}) {
        SCOPED_TRACE(withConf ? "with logging.conf" : "without logging.conf");
        if (withConf) tool.Write("logging.conf", kToolLogging);
        const auto before = FilesUnder(tool.Path());
        for (const char* args : {"-h", "genimghd --help", "frobnicate", "--lineid 0x1 list_com", ""}) {
            const auto r = Run(args);
            EXPECT_EQ(FilesUnder(tool.Path()), before) << args << "\n" << r.output;
        }
    }
}

} // namespace
