// The log manager's registry and the module loggers' prefix, mute and fix-up.
#include "Journal/LogMgr.h"

#include "JournalTestSupport.h"

namespace {

using namespace Journal;
using TestSupport::LogCapture;
using JournalTest::JournalFixture;

// Instance always hands back the same object, and with it the same dummy logger, which has no
// module name.
TEST_F(JournalFixture, OneManagerOneDummy) {
    LogMgr& a = LogMgr::Instance();
    LogMgr& b = LogMgr::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a.DummyModLog(), &b.DummyModLog());
    EXPECT_FALSE(a.DummyModLog().ModName().has_value());
}

// A second AddMod for a known name keeps the existing logger and its mute state. Messages carry
// "[name]" and four spaces as a prefix.
TEST_F(JournalFixture, RegistrationIsIdempotentAndPrefixes) {
    LogMgr& mgr = LogMgr::Instance();
    mgr.AddMod("DudozEvo");
    CModLog* first = &mgr.ModLog("DudozEvo");
    first->setOff(); // a second registration must not replace the logger or its state
    mgr.AddMod("DudozEvo");
    EXPECT_EQ(&mgr.ModLog("DudozEvo"), first);
    EXPECT_EQ(first->getOff(), 1);
    first->setOn();

    LogCapture cap;
    mgr.ModLog("DudozEvo").logError("burn failed, ret=0x00001001");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].text, "[DudozEvo]    burn failed, ret=0x00001001");
    EXPECT_EQ(cap.lines()[0].level, Level::Error);
}

// An unknown or empty name quietly yields the dummy. Only ModLog with no argument prints
// "DummyModLog".
TEST_F(JournalFixture, UnregisteredNamesGetTheDummyQuietly) {
    LogMgr& mgr = LogMgr::Instance();
    testing::internal::CaptureStdout();
    CModLog& unknown = mgr.ModLog("NobodyRegisteredThis");
    CModLog& empty = mgr.ModLog("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(&unknown, &mgr.DummyModLog());
    EXPECT_EQ(&empty, &mgr.DummyModLog());

    testing::internal::CaptureStdout();
    CModLog& noName = mgr.ModLog();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DummyModLog\n");
    EXPECT_EQ(&noName, &mgr.DummyModLog());

    LogCapture cap;
    // The dummy has no name, so its lines carry no prefix.
    unknown.log("plain");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].text, "plain");
}

// An empty name counts as no name: ModName is empty and MsgPrefix is "". "Para" gives "[Para]"
// followed by four spaces.
TEST_F(JournalFixture, EmptyNameMeansNoPrefix) {
    CModLog empty(std::string(""));
    EXPECT_FALSE(empty.ModName().has_value());
    EXPECT_EQ(empty.MsgPrefix(), "");
    CModLog named(std::string("Para"));
    EXPECT_EQ(named.ModName(), "Para");
    EXPECT_EQ(named.MsgPrefix(), "[Para]    ");
}

// The write field is a lambda without captures, converted to a plain function pointer. mutable_
// has a trailing underscore because mutable is a keyword.
struct WriteCase {
    const char* what;
    void (*write)(const CModLog&);
    Level level;
    bool mutable_; // muted by setOff
};

// Each write is tried muted, then unmuted. log at any level and logDebug are silenced by setOff;
// logWarn, logError and logCritical always write. log defaults to Info.
TEST_F(JournalFixture, MuteSilencesOnlyLogAndLogDebug) {
    const WriteCase cases[] = {
        {"log", [](const CModLog& l) { l.log("m"); }, Level::Info, true},
        {"log warning", [](const CModLog& l) { l.log("m", Level::Warning); }, Level::Warning, true},
        {"log critical", [](const CModLog& l) { l.log("m", Level::Critical); }, Level::Critical, true},
        {"logDebug", [](const CModLog& l) { l.logDebug("m"); }, Level::Debug, true},
        {"logWarn", [](const CModLog& l) { l.logWarn("m"); }, Level::Warning, false},
        {"logError", [](const CModLog& l) { l.logError("m"); }, Level::Error, false},
        {"logCritical", [](const CModLog& l) { l.logCritical("m"); }, Level::Critical, false},
    };
    LogMgr::Instance().AddMod("MuteCase");
    CModLog& logger = LogMgr::Instance().ModLog("MuteCase");
    for (const auto& c : cases) {
        for (int off : {1, 0}) {
            off ? logger.setOff() : logger.setOn();
            EXPECT_EQ(logger.getOff(), off);
            LogCapture cap;
            c.write(logger);
            const auto lines = cap.lines();
            // For example, logWarn with off=1 writes one line, while logDebug with off=1 writes
            // none.
            const bool expectWritten = !(off && c.mutable_);
            ASSERT_EQ(lines.size(), expectWritten ? 1u : 0u) << c.what << " off=" << off;
            if (expectWritten) {
                EXPECT_EQ(lines[0].level, c.level) << c.what;
                EXPECT_EQ(lines[0].text, "[MuteCase]    m");
            }
        }
    }
    // The switch belongs to the logger: every user of the name sees it.
    LogMgr::Instance().ModLog("MuteCase").setOff();
    // Muting through a fresh lookup shows on the reference held earlier, because both are the same
    // object.
    EXPECT_EQ(logger.getOff(), 1);
}

// A value that is not one of the named levels, such as 15, and NotSet both write nothing.
TEST_F(JournalFixture, LogWithAnUnknownLevelWritesNothing) {
    CModLog logger(std::string("Lv"));
    LogCapture cap;
    logger.log("x", static_cast<Level>(15));
    logger.log("x", Level::NotSet);
    EXPECT_TRUE(cap.lines().empty());
}

// Making a CModLog rewrites relative file names of root outputs against the tool folder. Absolute
// names stay as they are, no output is added, and a root with no outputs is left as it is.
TEST_F(JournalFixture, MakingALoggerAnchorsRelativeFileNames) {
    CModLog onEmptyRoot(std::string("Early")); // a root without outputs is left alone
    auto rel = std::make_shared<FileHandler>("logs/run.log", "w", true);
    auto abs = std::make_shared<FileHandler>("/var/tmp/abs.log", "w", true);
    auto console = std::make_shared<StreamHandler>();
    RootLogger().addHandler(console);
    RootLogger().addHandler(rel);
    RootLogger().addHandler(abs);
    CModLog later(std::string("Late"));
    EXPECT_EQ(rel->baseFilename(), dir.Path() + "/logs/run.log");
    EXPECT_EQ(abs->baseFilename(), "/var/tmp/abs.log");
    EXPECT_EQ(RootLogger().handlerCount(), 3u);
}

} // namespace
