// The operator's break request: seen once per thread, forgotten by a reset
// when it came before the command began, and seen by a thread other than
// the one that asked; and every wait of the thread (a read on a silent
// port, a write the port cannot take, a pause) ends at it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "SharedDefs/Clock.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/PtyPair.h"

namespace {

using SharedDefs::CheckUserBreak;
using SharedDefs::Seconds;
using SharedDefs::RequestUserBreak;
using SharedDefs::ResetUserBreak;
using SharedDefs::UserBreak;

TEST(UserBreak, SeenOnceAndForgottenByAReset) {
    ResetUserBreak();
    EXPECT_NO_THROW(CheckUserBreak());
    RequestUserBreak();
    EXPECT_THROW(CheckUserBreak(), UserBreak);
    EXPECT_NO_THROW(CheckUserBreak()) << "the break path runs undisturbed";
    RequestUserBreak();
    ResetUserBreak();
    EXPECT_NO_THROW(CheckUserBreak());
}

// A command's reset drops only what was asked before the command began:
// a stop asked as it began (before its reset ran, or before a host entry it
// calls opened its own scope) is kept, as is one it had seen already. A
// thread outside a command forgets every request before its reset.
TEST(UserBreak, AResetDropsOnlyWhatCameBeforeTheCommand) {
    ResetUserBreak();
    RequestUserBreak(); // while nothing ran
    {
        SharedDefs::BreakScope run;
        EXPECT_NO_THROW(CheckUserBreak()) << "asked before the command began";
        RequestUserBreak(); // as the command begins
        {
            SharedDefs::BreakScope entry; // a host entry the run calls
            ResetUserBreak();             // the device command's own reset
            EXPECT_THROW(CheckUserBreak(), UserBreak) << "asked after the command began";
        }
        ResetUserBreak();
        EXPECT_THROW(CheckUserBreak(), UserBreak) << "seen already, and still the command's";
    }
    ResetUserBreak();
    EXPECT_NO_THROW(CheckUserBreak()) << "outside a command a reset forgets it";
    RequestUserBreak();
    {
        SharedDefs::BreakScope next;
        ResetUserBreak();
        EXPECT_NO_THROW(CheckUserBreak()) << "the next command does not break";
    }
}

// A command that took a stop is stopped (a read gives up) until its scope
// ends; the thread's work after it is not.
TEST(UserBreak, AStopTakenIsTheCommandsUntilItsScopeEnds) {
    ResetUserBreak();
    {
        SharedDefs::BreakScope command;
        RequestUserBreak();
        EXPECT_THROW(CheckUserBreak(), UserBreak);
        EXPECT_TRUE(SharedDefs::CommandStopped()) << "taken and let go, the command is still stopped";
    }
    EXPECT_FALSE(SharedDefs::UserBreakTaken());
    EXPECT_FALSE(SharedDefs::CommandStopped());
}

TEST(UserBreak, ReachesEveryRunningThread) {
    std::promise<void> ready;
    std::promise<void> asked;
    auto line = std::async(std::launch::async, [&] {
        ResetUserBreak();
        ready.set_value();
        asked.get_future().wait();
        try {
            CheckUserBreak();
            return false;
        } catch (const UserBreak&) {
            return true;
        }
    });
    ready.get_future().wait();
    ResetUserBreak();
    RequestUserBreak();
    asked.set_value();
    EXPECT_TRUE(line.get());
    EXPECT_THROW(CheckUserBreak(), UserBreak) << "the asking thread's own work breaks too";
}

// Each wait is a minute long: only one that a stop did not end lasts it.
// A stop the thread has not seen ends it at once; once seen (its break path
// runs), the thread's waits end a short grace later; after a reset the
// waits are the thread's own again.
TEST(UserBreak, AStopEndsEveryWaitOfTheThread) {
    TestSupport::PtyPair silent; // a peer that neither answers nor reads
    auto port = SharedDefs::MakeSerialPort(silent.SlavePath(), 115200, Seconds(60));
    port->SetWriteTimeout(Seconds(60));
    port->Open();
    const std::vector<std::uint8_t> lot(1 << 20, 0x55);
    const struct {
        const char* what;
        std::function<void()> wait;
    } waits[] = {
        {"a read on a silent port", [&] { port->Read(1); }},
        {"a write the port cannot take", [&] { port->Write(lot); }},
        {"a pause on the real clock", [] { SharedDefs::SystemClock().SleepFor(Seconds(60)); }},
    };
    for (const auto& w : waits) {
        ResetUserBreak();
        RequestUserBreak();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(w.wait(), UserBreak) << w.what << ", a stop not seen yet";
        EXPECT_TRUE(SharedDefs::UserBreakTaken()) << w.what;
        EXPECT_THROW(w.wait(), UserBreak) << w.what << ", the break path past its grace";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << w.what;
        port->FlushOutput();
    }
    ResetUserBreak();
    EXPECT_FALSE(SharedDefs::UserBreakTaken());
    port->SetTimeout(Seconds(0.05));
    EXPECT_NO_THROW(port->Read(1)) << "a reset leaves the waits alone";
}

} // namespace
