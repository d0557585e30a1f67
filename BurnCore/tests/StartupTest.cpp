// The start-up: run once by whichever entry comes first, it registers the
// component logger names, and the entries work right after it.
#include <gtest/gtest.h>

#include "BurnCore/DoMain.h"
#include "setup/Startup.h"
#include "Journal/LogMgr.h"
#include "TestSupport/Logging.h"

namespace {

TEST(Startup, RegistersTheComponentLoggersOnce) {
    BurnCore::EnsureStarted();
    auto& mgr = Journal::LogMgr::Instance();
    for (const char* name : {"Board0", "Para", "Image", "KindLib", "", "DudozEvo"}) {
        auto& logger = mgr.ModLog(name);
        EXPECT_NE(&logger, &mgr.DummyModLog()) << '"' << name << '"';
        EXPECT_EQ(logger.ModName().value_or(""), name);
    }
    EXPECT_EQ(mgr.ModLog("DudozEvo").MsgPrefix(), "[DudozEvo]    ");
    // A second start-up changes nothing.
    auto* before = &mgr.ModLog("DudozEvo");
    BurnCore::EnsureStarted();
    EXPECT_EQ(&mgr.ModLog("DudozEvo"), before);
    // The port list taken at start-up stays the same list.
    EXPECT_EQ(&BurnCore::StartupPortList(), &BurnCore::StartupPortList());
}

} // namespace
