// The operator's break request: seen once per thread, forgotten by a reset,
// and seen by a thread other than the one that asked.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "SharedDefs/UserBreak.h"

namespace {

using SharedDefs::CheckUserBreak;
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

} // namespace
