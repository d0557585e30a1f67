// File outputs keep off the files of the run: a file of the tool (the
// configuration, the logging configuration, a library) or an input the run
// has noted is never opened, emptied or appended to, in any mode, opened at
// once or at the first record; an output whose file becomes one of them is
// closed before its next record; records kept while outputs are held come out
// in order once released, and never into a file noted meanwhile. Each
// refusal is said once on standard error with the path; other outputs go on.
#include "Journal/LogFacility.h"

#include "JournalTestSupport.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/RunFiles.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace Journal;
using JournalTest::JournalFixture;
using JournalTest::StderrOfChild;

LogRecord Record(const std::string& message) {
    LogRecord r;
    r.message = message;
    r.created = std::chrono::system_clock::now();
    return r;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(JournalFixture, AnOutputNamingAFileOfTheRunWritesNothingThere) {
    // A program of the tool in its place, and the same file by another name.
    const std::string reaper = dir.Write("childreaper", std::string(300, 'L'));
    ::chmod(reaper.c_str(), 0755);
    std::filesystem::create_hard_link(reaper, dir.Path("reaper.log"));
    SharedDefs::ParaArgs loaded;
    loaded.cfgfile = dir.Write("other.ini", "[config]\nlinenum = 1\n");
    loaded.sys_biname = dir.Write("system.bin", std::string(500, 's'));
    SharedDefs::NoteConfigFiles(loaded, {dir.Write("flex.bin", "flex body")});
    SharedDefs::NoteCommandInputs({dir.Write("pub.key", "a key")});
    const struct {
        const char* name;
        const char* is; // after "cannot open log file <path>: it "
    } cases[] = {
        {"config.ini", "is the configuration "},
        {"other.ini", "is the configuration in use "},
        {"logging.conf", "is the logging configuration "},
        {"childreaper", "is a program or library of the tool"},
        {"reaper.log", "is a program or library of the tool"},
        {"system.bin", "is the input "},
        {"flex.bin", "is the input "},
        {"pub.key", "is the input "},
    };
    dir.Write("config.ini", "[config]\n");
    dir.Write("logging.conf", "[root]\n");
    for (const char* mode : {"a", "a+", "w", "w+"}) {
        for (const bool delay : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", mode " + mode + (delay ? ", delayed" : ""));
                const std::string path = dir.Path(c.name), before = dir.Read(c.name);
                const std::string good = dir.Path("good.log");
                std::filesystem::remove(good);
                const std::string err = StderrOfChild([&] {
                    auto refused = std::make_shared<FileHandler>(path, mode, delay);
                    auto other = std::make_shared<FileHandler>(good, "a", delay);
                    for (const char* line : {"one", "two"}) {
                        refused->handle(Record(line));
                        other->handle(Record(line));
                    }
                });
                EXPECT_EQ(dir.Read(c.name), before);
                EXPECT_EQ(Occurrences(err, "--- Logging error --- cannot open log file " + path + ": it " + c.is), 1u)
                    << err;
                EXPECT_EQ(Occurrences(err, "Logging error"), 1u) << err;
                EXPECT_EQ(dir.Read("good.log"), "one\ntwo\n") << "the other output goes on";
            }
        }
    }
}

// An output already writing a file that the run then notes as an input (a
// host's later load names it): closed before its next record, said once.
TEST_F(JournalFixture, AnOpenOutputWhoseFileBecomesAnInputIsClosed) {
    const std::string body = dir.Path("body.bin");
    const std::string err = StderrOfChild([&] {
        FileHandler out(body, "a");
        out.handle(Record("before"));
        SharedDefs::NoteCommandInputs({body});
        out.handle(Record("after"));
        out.handle(Record("later"));
    });
    EXPECT_EQ(dir.Read("body.bin"), "before\n");
    EXPECT_EQ(err, "--- Logging error --- log file " + body + " closed: it is the input " + body +
                       "; nothing is written there\n");
}

// Held outputs open nothing; once released, what they kept comes first, in
// order, then later records. An output whose name is noted as an input while
// it is held writes nothing at all.
TEST_F(JournalFixture, HeldRecordsComeOutInOrderOnlyWhereTheRunAllows) {
    const std::string run = dir.Path("run.log"), input = dir.Write("image.bin", "image bytes");
    const std::string err = StderrOfChild([&] {
        Logger& root = RootLogger();
        root.setLevel(Level::Info);
        root.addHandler(std::make_shared<FileHandler>(run, "w+", true));
        root.addHandler(std::make_shared<FileHandler>(input, "a", true));
        HoldFileOutputs();
        root.info("start-up");
        root.info("configuration loaded");
        if (std::filesystem::exists(run)) _exit(3);
        SharedDefs::NoteCommandInputs({input});
        ReleaseFileOutputs();
        if (JournalTest::ReadString(run) != "start-up\nconfiguration loaded\n") _exit(4);
        root.info("command");
    });
    EXPECT_EQ(dir.Read("run.log"), "start-up\nconfiguration loaded\ncommand\n");
    EXPECT_EQ(dir.Read("image.bin"), "image bytes");
    EXPECT_EQ(err, "--- Logging error --- cannot open log file " + input + ": it is the input " + input +
                       "; nothing is written there\n");
}

// Past the 4 MB an output keeps while held, records are dropped, never
// written before the run noted its files: a "w" output named after an input
// keeps off it whatever the hold saw, and a good output gets what it kept and
// the count of the rest, said once on standard error too.
TEST_F(JournalFixture, RecordsPastTheHoldAreDroppedAndCountedNeverWritten) {
    const std::string run = dir.Path("run.log"), input = dir.Write("image.bin", std::string(4096, 'i'));
    const std::string line(1023, 'x'); // 1 KB a record with its newline
    const std::string err = StderrOfChild([&] {
        Logger& root = RootLogger();
        root.setLevel(Level::Info);
        for (const bool delay : {false, true}) {
            root.addHandler(std::make_shared<FileHandler>(input, "w", delay));
            root.addHandler(std::make_shared<FileHandler>(input, "a", delay));
        }
        root.addHandler(std::make_shared<FileHandler>(run, "w", true));
        HoldFileOutputs();
        for (int i = 0; i < 5000; ++i) root.info(line);
        if (std::filesystem::exists(run)) _exit(3);
        SharedDefs::NoteCommandInputs({input});
        ReleaseFileOutputs();
        root.info("after");
    });
    EXPECT_EQ(dir.Read("image.bin"), std::string(4096, 'i'));
    const std::string log = dir.Read("run.log");
    const std::size_t kept = Occurrences(log, line + "\n");
    EXPECT_EQ(kept, std::size_t{4096}) << "what fits in 4 MB, no more";
    EXPECT_TRUE(log.ends_with("--- 904 log records dropped: past the 4 MB kept while the run did not yet know its files ---\n"
                              "after\n"))
        << log.substr(log.size() - 300);
    EXPECT_EQ(Occurrences(err, "904 log records dropped"), 1u) << err;
    EXPECT_EQ(Occurrences(err, "it is the input " + input), 4u) << err;
}

// A run that ends before it could name its files shuts its file outputs: what
// they kept is dropped and nothing later is written; nothing is said.
TEST_F(JournalFixture, ShutOutputsDropWhatTheyKeptAndWriteNothingMore) {
    const std::string input = dir.Write("image.bin", "image bytes");
    const std::string err = StderrOfChild([&] {
        Logger& root = RootLogger();
        root.setLevel(Level::Info);
        root.addHandler(std::make_shared<FileHandler>(input, "w", false));
        root.addHandler(std::make_shared<FileHandler>(dir.Path("run.log"), "a", true));
        HoldFileOutputs();
        root.info("start-up");
        ShutFileOutputs();
        root.info("finished");
        ReleaseFileOutputs();
        root.info("later");
    });
    EXPECT_EQ(dir.Read("image.bin"), "image bytes");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("run.log")));
    EXPECT_EQ(err, "");
}

// A file an output wrote into is never read as an input afterwards, even
// once the output is closed (a later load named it): its lines are still in
// it. A file an output opened but was refused before its first line is read
// as it was.
TEST_F(JournalFixture, AFileAnOutputWroteIntoIsNeverReadAsAnInput) {
    const std::string body = dir.Write("body.bin", "image bytes"), kept = dir.Write("kept.bin", "kept bytes");
    const std::string err = StderrOfChild([&] {
        FileHandler wrote(body, "a");
        FileHandler refused(kept, "w");
        SharedDefs::NoteCommandInputs({kept});
        wrote.handle(Record("a line"));
        refused.handle(Record("a line"));
        SharedDefs::NoteCommandInputs({body});
        wrote.handle(Record("later"));
        try {
            SharedDefs::ReadInputFile(body, SharedDefs::kNoSizeCap);
            _exit(3);
        } catch (const SharedDefs::InputFileError& e) {
            if (e.fault() != SharedDefs::InputFault::LogOutput) _exit(4);
        }
        if (SharedDefs::ReadInputText(kept, SharedDefs::kSmallFileCap) != "kept bytes") _exit(5);
    });
    EXPECT_EQ(dir.Read("body.bin"), "image bytesa line\n");
    EXPECT_EQ(dir.Read("kept.bin"), "kept bytes");
    EXPECT_EQ(Occurrences(err, "Logging error"), 2u) << err;
}

// An output opened at once makes its file when the name is free; refused
// before its first line (the command writes that file itself), it takes the
// empty file back, at a record or when held outputs are released, so the
// command finds the name free. A file that was there, or that the output
// wrote into, stays.
TEST_F(JournalFixture, AnOutputRefusedBeforeItsFirstLineTakesBackTheFileItMade) {
    const std::string made = dir.Path("priv.pem"), held = dir.Path("pub.pem"), wrote = dir.Path("key.c");
    const std::string there = dir.Write("there.pem", "");
    const std::string err = StderrOfChild([&] {
        Logger& root = RootLogger();
        root.setLevel(Level::Info);
        auto atRecord = std::make_shared<FileHandler>(made, "a");
        auto atRelease = std::make_shared<FileHandler>(held, "w");
        auto afterLine = std::make_shared<FileHandler>(wrote, "a");
        auto existing = std::make_shared<FileHandler>(there, "a");
        for (const std::string& path : {made, held, wrote})
            if (!std::filesystem::exists(path)) _exit(3);
        afterLine->handle(Record("a line"));
        root.addHandler(atRelease);
        HoldFileOutputs();
        SharedDefs::NoteCommandOutputs({made, held, wrote, there});
        ReleaseFileOutputs();
        if (std::filesystem::exists(held)) _exit(4);
        atRecord->handle(Record("refused"));
        afterLine->handle(Record("refused"));
        existing->handle(Record("refused"));
    });
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(held));
    EXPECT_EQ(dir.Read("key.c"), "a line\n");
    EXPECT_TRUE(std::filesystem::exists(there));
    EXPECT_EQ(Occurrences(err, "is a file the command writes"), 4u) << err;
}

// A file the command writes, named by an output through a link, dangling or
// not, chained or relative, and a file noted through a link that the output
// names directly: refused before it opens, so the link makes no file; an
// output through a link elsewhere writes as ever.
TEST_F(JournalFixture, AnOutputReachingAFileTheCommandWritesThroughALinkIsRefused) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.Path("keys"));
    fs::create_symlink("k9_pub.key", dir.Path("pub.lnk"));
    fs::create_symlink(dir.Path("pub.lnk"), dir.Path("chain.lnk"));
    fs::create_symlink("../k9_pub.key", dir.Path("keys/up.lnk"));
    fs::create_symlink("priv.key", dir.Path("out.lnk"));
    fs::create_symlink("elsewhere.log", dir.Path("log.lnk"));
    const struct {
        const char* output;
        const char* made; // the file the output would have made
    } cases[] = {
        {"pub.lnk", "k9_pub.key"},
        {"chain.lnk", "k9_pub.key"},
        {"keys/up.lnk", "k9_pub.key"},
        {"priv.key", "priv.key"}, // noted as out.lnk
    };
    for (const char* mode : {"a", "w"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.output) + ", mode " + mode);
            const std::string err = StderrOfChild([&] {
                SharedDefs::NoteCommandOutputs({dir.Path("k9_pub.key"), dir.Path("out.lnk")});
                auto refused = std::make_shared<FileHandler>(dir.Path(c.output), mode, true);
                auto other = std::make_shared<FileHandler>(dir.Path("log.lnk"), mode, true);
                refused->handle(Record("one"));
                other->handle(Record("one"));
            });
            EXPECT_FALSE(fs::exists(dir.Path(c.made)));
            EXPECT_EQ(Occurrences(err, "cannot open log file " + dir.Path(c.output) + ": it is a file the command "
                                                                                      "writes"),
                      1u)
                << err;
            EXPECT_EQ(dir.Read("elsewhere.log"), "one\n");
            fs::remove(dir.Path("elsewhere.log"));
        }
    }
}

// A log output onto a file that is being read: the file is one the run has
// read, so the output is refused at its open and the read goes on whole.
TEST_F(JournalFixture, AFileUnderReadIsNoLogOutput) {
    const std::string body = dir.Write("body.bin", std::string(100000, 'b'));
    const std::string err = StderrOfChild([&] {
        const SharedDefs::InputFile in = SharedDefs::OpenInputFile(body);
        std::vector<std::uint8_t> chunk(4096);
        if (SharedDefs::ReadInput(in, chunk) != 4096) _exit(3);
        FileHandler(body, "a").handle(Record("a log line"));
        if (SharedDefs::ReadInput(in, chunk) != 4096) _exit(4);
        _exit(0);
    });
    EXPECT_EQ(err, "--- Logging error --- cannot open log file " + body + ": it is the input " + body +
                       ", a file this run has read; nothing is written there\n");
    EXPECT_EQ(dir.Read("body.bin"), std::string(100000, 'b'));
}

// The list of a command's inputs has a bound; the first name past it is said
// once on standard error, and from then on no file output is told clear of
// the run's files: the name not kept may be any of them.
TEST_F(JournalFixture, AFullListOfNotedInputsRefusesEveryFileOutput) {
    const std::string err = StderrOfChild([&] {
        const std::string outside = dir.Path("unrelated.log");
        if (!SharedDefs::OutputRefusal({outside, SharedDefs::OutputRole::LogOutput}).empty()) _exit(2);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < SharedDefs::MaxNotedCommandFiles + 10; ++i)
            names.push_back(dir.Path("in" + std::to_string(i) + ".bin"));
        SharedDefs::NoteCommandInputs(names);
        SharedDefs::NoteCommandInputs({dir.Path("later.bin")});
        if (SharedDefs::OutputRefusal({names[0], SharedDefs::OutputRole::LogOutput}).empty()) _exit(3);
        if (SharedDefs::OutputRefusal({names.back(), SharedDefs::OutputRole::LogOutput}).empty()) _exit(4);
        if (SharedDefs::OutputRefusal({outside, SharedDefs::OutputRole::LogOutput}).empty()) _exit(5);
    });
    EXPECT_TRUE(err.starts_with("--- Logging error --- the list of the run's files is full (" +
                                std::to_string(SharedDefs::MaxNotedCommandFiles) + " names) at " + dir.Path("in")))
        << err;
    EXPECT_EQ(Occurrences(err, "\n"), 1u) << err;
    EXPECT_TRUE(err.ends_with(".bin: from now on no log file and no read-back file is written (start the program "
                              "again)\n"))
        << err;
}

// A load whose names cannot all be listed refuses every output until a load
// lists them: then each comes back, said once, with the lines that load
// logged while held. An output that had written keeps its file and goes on at
// its end; one that had not opens it as ever. An output the listed names
// show to be an input stays closed for good.
TEST_F(JournalFixture, OutputsRefusedUntilTheRunsFilesAreListedComeBackOnceTheyAre) {
    const std::string input = dir.Path("image.bin");
    const struct {
        const char* name;
        bool delay;
        const char* before; // written before the refusal
    } cases[] = {
        {"an output that had written", false, "before\n"},
        {"an output not opened yet", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = dir.Path("run.log");
        std::filesystem::remove(run);
        const std::string err = StderrOfChild([&] {
            Logger& root = RootLogger();
            root.setLevel(Level::Info);
            root.addHandler(std::make_shared<FileHandler>(run, "w", c.delay));
            if (*c.before) root.info("before");
            root.addHandler(std::make_shared<FileHandler>(input, "a", true));
            SharedDefs::ParaArgs noted;
            SharedDefs::NoteConfigFiles(noted, {}, "too large to list");
            root.info("while unlisted");
            HoldFileOutputs();
            root.info("the good load");
            noted.sys_biname = input;
            SharedDefs::NoteConfigFiles(noted, {});
            ReleaseFileOutputs();
            root.info("after");
        });
        EXPECT_EQ(dir.Read("run.log"), std::string(c.before) + "the good load\nafter\n");
        EXPECT_FALSE(std::filesystem::exists(input));
        // A notice of one line each that says why.
        for (const std::string& held : {run, input})
            EXPECT_EQ(Occurrences(err, "--- Logging --- log file " + held + " held back until a load of the configuration "
                                       "gets through: it may be a file that configuration names, which are not "
                                       "all listed (too large to list)\n"),
                      1u)
                << err;
        EXPECT_EQ(Occurrences(err, "--- Logging --- log file " + run + " written again"), 1u) << err;
        EXPECT_EQ(Occurrences(err, "it is the input " + input + ", the image file of [system]; nothing is written there\n"), 1u) << err;
        EXPECT_EQ(Occurrences(err, "\n"), 4u) << err;
    }
}

} // namespace
