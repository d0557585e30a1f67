// A component's way to its logger, and the cheap debug check that lets
// traces skip their formatting.
#include "Journal/ComponentLog.h"

#include "JournalTestSupport.h"

namespace {

using namespace Journal;
using JournalTest::JournalFixture;
using TestSupport::LogCapture;

// comp() looks the name up on each call. Before AddMod it gives the dummy logger, so "before" has
// no prefix. After AddMod it gives the named logger, whose prefix is "[LateComp]" plus four
// spaces.
TEST_F(JournalFixture, ComponentLogPicksUpALaterRegistration) {
    const ComponentLog comp("LateComp", Registration::ByMainStartup);
    LogMgr& mgr = LogMgr::Instance();
    EXPECT_EQ(&comp(), &mgr.DummyModLog());
    LogCapture cap;
    comp().log("before");
    mgr.AddMod("LateComp"); // the main component's start-up
    comp().log("after");
    EXPECT_EQ(&comp(), &mgr.ModLog("LateComp"));
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].text, "before");
    EXPECT_EQ(cap.lines()[1].text, "[LateComp]    after");
}

// OnFirstUse registers the name on its first call; a ByMainStartup log of the same name then
// resolves to that same logger.
TEST_F(JournalFixture, ComponentLogOnFirstUseRegistersAndSharesTheLogger) {
    const ComponentLog own("OwnComp", Registration::OnFirstUse);
    const ComponentLog other("OwnComp", Registration::ByMainStartup);
    EXPECT_EQ(&own(), &LogMgr::Instance().ModLog("OwnComp"));
    EXPECT_EQ(&other(), &own()); // one logger per name, one mute switch
    EXPECT_EQ(own.Name(), "OwnComp");
    EXPECT_EQ(own().MsgPrefix(), "[OwnComp]    ");
}

// A NotSet root still counts as debug on. Info and Warning turn it off, and so does a mute even
// with a Debug root.
TEST_F(JournalFixture, IsDebugOnFollowsTheMuteAndTheRootLevel) {
    const struct {
        Level root;
        bool off;
        bool on;
    } cases[] = {
        {Level::Debug, false, true},    {Level::NotSet, false, true},   {Level::Info, false, false},
        {Level::Warning, false, false}, {Level::Debug, true, false},
    };
    CModLog logger(std::string("DebugCheck"));
    for (const auto& c : cases) {
        // The capture's constructor sets the root to Debug, so the case's level must be set after
        // it; its destructor restores the level at the end of each pass.
        LogCapture cap; // an output that keeps everything
        RootLogger().setLevel(c.root);
        c.off ? logger.setOff() : logger.setOn();
        EXPECT_EQ(logger.IsDebugOn(), c.on) << static_cast<int>(c.root) << " off=" << c.off;

        int made = 0;
        logger.logDebug([&] {
            ++made;
            return std::string("costly");
        });
        logger.logDebug("plain");
        // The counter shows the lambda runs only when debug is on, so the text is never built for
        // a dropped record; the plain form is dropped the same way.
        EXPECT_EQ(made, c.on ? 1 : 0);
        EXPECT_EQ(cap.lines().size(), c.on ? 2u : 0u);
    }
}

} // namespace
