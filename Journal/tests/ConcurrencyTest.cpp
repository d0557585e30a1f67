// Many threads logging, registering and looking up at once: every line whole.
#include "Journal/ComponentLog.h"
#include "Journal/LogMgr.h"

#include "JournalTestSupport.h"
#include "SharedDefs/InputFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace Journal;
using TestSupport::ResetLogging;

class LogConcurrency : public JournalTest::JournalFixture {};

TEST_F(LogConcurrency, EveryLineComesOutWhole) {
    constexpr int kThreads = 12;
    constexpr int kLines = 400;
    auto out = std::make_shared<FileHandler>(dir.Path("many.log"), "w");
    out->setFormatter(std::make_shared<Formatter>("%(asctime)s %(levelname)-8s %(message)s"));
    RootLogger().addHandler(out);
    RootLogger().setLevel(Level::Debug);
    LogMgr::Instance().AddMod("Shared");

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            LogMgr& mgr = LogMgr::Instance();
            mgr.AddMod("Line" + std::to_string(t % 4)); // registrations race with look-ups
            for (int n = 0; n < kLines; ++n) {
                const std::string body(50 + (n * 37 + t) % 400, static_cast<char>('a' + t));
                const std::string msg = "t" + std::to_string(t) + " n" + std::to_string(n) + " " + body + " end";
                if (n % 2) mgr.ModLog("Shared").log(msg);
                else mgr.ModLog("Line" + std::to_string(t % 4)).logWarn(msg);
            }
        });
    }
    // Meanwhile the formats change under the writers.
    std::thread flipper([&] {
        for (int i = 0; i < 50; ++i) LogMgr::SetEmbedExeFormat(1);
    });
    for (auto& th : threads) th.join();
    flipper.join();

    const std::string text = dir.Read("many.log");
    const std::regex line(R"((\S+ \S+ (INFO|WARNING) +|\S+ \S+ \[Process-\d+\] (INFO|WARNING) +)\[(Shared|Line\d)\]    t(\d+) n(\d+) ([a-z]+) end)");
    std::set<std::pair<int, int>> seen;
    std::size_t start = 0, count = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "last line not ended";
        const std::string l = text.substr(start, end - start);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        const int t = std::stoi(m[5]), n = std::stoi(m[6]);
        EXPECT_EQ(m[7].str(), std::string(50 + (n * 37 + t) % 400, static_cast<char>('a' + t)));
        seen.emplace(t, n);
        ++count;
        start = end + 1;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), count);
}

// The number of lines of text that are whole (ended and accepted by good);
// the first line that is not is reported.
std::size_t CountWholeLines(const std::string& text, const std::function<bool(const std::string&)>& good) {
    std::size_t start = 0, count = 0;
    bool reported = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(start, end - start);
        if (end < text.size() && good(l)) ++count;
        else if (!reported) ADD_FAILURE() << "broken line: " << l, reported = true;
        start = end + 1;
    }
    return count;
}

// Two console outputs share one unbuffered stream, as two console handlers of
// a configuration share standard error: their lines must not cut into each other.
TEST_F(LogConcurrency, OutputsSharingAStreamKeepLinesWhole) {
    std::FILE* shared = std::tmpfile();
    ASSERT_NE(shared, nullptr);
    std::setvbuf(shared, nullptr, _IONBF, 0);
    RootLogger().addHandler(std::make_shared<StreamHandler>(shared));
    RootLogger().addHandler(std::make_shared<StreamHandler>(shared));
    RootLogger().setLevel(Level::Debug);

    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) RootLogger().info("t" + std::to_string(t) + " n" + std::to_string(n) + " end");
        });
    for (auto& th : threads) th.join();
    ResetLogging();

    std::rewind(shared);
    std::string text;
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, shared)) > 0;) text.append(buf, got);
    std::fclose(shared);
    const std::regex line(R"(t\d+ n\d+ end)");
    EXPECT_EQ(CountWholeLines(text, [&](const std::string& l) { return std::regex_match(l, line); }),
              static_cast<std::size_t>(2 * kThreads * kLines));
}

// The texts on standard output ("DummyModLog" whenever the logger without a
// name is asked for) come from many threads at once.
TEST_F(LogConcurrency, ConsoleTextsStayWholeLines) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int n = 0; n < kCalls; ++n) LogMgr::Instance().ModLog();
        });
    for (auto& th : threads) th.join();
    const std::string text = testing::internal::GetCapturedStdout();
    const std::string line = "DummyModLog";
    EXPECT_EQ(CountWholeLines(text, [&](const std::string& l) { return l == line; }),
              static_cast<std::size_t>(kThreads * kCalls));
}

// Lines write through a component's logger while the main component's
// start-up registers its name: each line goes out whole, through the dummy
// logger or the named one, and once registered the name stays in use.
TEST_F(LogConcurrency, ComponentLogMeetsARegistration) {
    const ComponentLog comp("RacingComp", Registration::ByMainStartup);
    TestSupport::LogCapture cap;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int n = 0; n < 300; ++n) comp().log("line");
        });
    LogMgr::Instance().AddMod("RacingComp");
    for (auto& th : writers) th.join();
    EXPECT_EQ(&comp(), &LogMgr::Instance().ModLog("RacingComp"));
    const auto lines = cap.lines();
    EXPECT_EQ(lines.size(), 1200u);
    for (const auto& l : lines) EXPECT_TRUE(l.text == "line" || l.text == "[RacingComp]    line") << l.text;
}

// Holds the rendering of the record "slow" until released.
class GatedFormatter : public Formatter {
public:
    std::string format(const LogRecord& record) const override {
        if (record.message == "slow") {
            entered.set_value();
            released.wait();
        }
        return Formatter::format(record);
    }
    mutable std::promise<void> entered;
    std::shared_future<void> released;
};

// Records are rendered before the output's lock is taken: one that takes its
// time to render holds up no other thread's write to the same output.
TEST_F(LogConcurrency, ASlowRenderingHoldsUpNoOtherWrite) {
    auto out = std::make_shared<FileHandler>(dir.Path("gated.log"), "w");
    auto gate = std::make_shared<GatedFormatter>();
    std::promise<void> release;
    gate->released = release.get_future().share();
    auto entered = gate->entered.get_future();
    out->setFormatter(gate);
    RootLogger().addHandler(out);
    RootLogger().setLevel(Level::Info);

    std::thread slow([] { RootLogger().info("slow"); });
    entered.wait();
    auto quick = std::async(std::launch::async, [] { RootLogger().info("quick"); });
    const bool written = quick.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    slow.join();
    ASSERT_TRUE(written) << "the write waited for another record's rendering";
    ResetLogging();
    EXPECT_EQ(TestSupport::ReadString(dir.Path("gated.log")), "quick\nslow\n");
}

// A host or test names the tool folder while lines read it: every read is
// one whole folder, the one set before or the one set after.
TEST_F(LogConcurrency, ToolFolderReadsAreWhole) {
    const std::string a = dir.Path("tool-a"), b = dir.Path("tool-b-with-a-much-longer-name");
    TestSupport::ToolDirScope scope(a);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> odd{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string seen = GetPyExeScriptDir();
                const std::string file = GetDefaultLogCfgFile();
                if (seen != a && seen != b) ++odd;
                if (file != a + "/logging.conf" && file != b + "/logging.conf") ++odd;
            }
        });
    for (int n = 0; n < 2000; ++n) SetToolDir(n % 2 ? a : b);
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(odd.load(), 0);
}

// Lines read their inputs while log outputs open, write and close files of
// their own: an input no output wrote into is read whole every time, and a
// file an output wrote into is refused from its first line on.
TEST_F(LogConcurrency, InputsAreReadWhileOutputsWriteFilesOfTheirOwn) {
    const std::string input = dir.Write("image.bin", std::string(4096, 'i'));
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                try {
                    if (SharedDefs::ReadInputFile(input, SharedDefs::kNoSizeCap).size() != 4096) ++odd;
                } catch (const SharedDefs::InputFileError&) {
                    ++odd;
                }
            }
        });
    LogRecord record;
    record.message = "a line";
    record.created = std::chrono::system_clock::now();
    for (int n = 0; n < 100; ++n) {
        const std::string log = dir.Path("out" + std::to_string(n) + ".log");
        FileHandler(log, "a").handle(record);
        try {
            SharedDefs::ReadInputFile(log, SharedDefs::kNoSizeCap);
            ++odd;
        } catch (const SharedDefs::InputFileError& e) {
            if (e.fault() != SharedDefs::InputFault::LogOutput) ++odd;
        }
    }
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(odd.load(), 0);
}

} // namespace
