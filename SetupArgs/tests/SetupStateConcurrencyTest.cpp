// Process-wide values of the component read and written from several threads.
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "CjkGuard.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/PathRules.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

// Four threads each set the top file 200 times, odd threads to "a.ini" and even ones to "b.ini",
// so two writers race on each value; every read must still see one whole path and an adopted
// record with its line number set.
TEST(SetupStateConcurrency, TopFileGuardAndAdoptedRecords) {
    // The process-wide adopted records and top file are saved before the threads run and put back
    // after, so later tests start from the same state.
    const auto adopted = AdoptedCfgRecords();
    const auto top = GetTopCfgFile();
    TestSupport::TempDir dir;
    dir.Write("a.ini", "");
    dir.Write("b.ini", "");
    CjkGuard guard([&] { return dir.Path(ChineseMarkerFile); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_EQ(SetTopCfgFile(dir.Path(t % 2 ? "a.ini" : "b.ini")), 0);
                const auto top = GetTopCfgFile();
                ASSERT_TRUE(top == dir.Path("a.ini") || top == dir.Path("b.ini"));
                EXPECT_EQ(guard.chk_chinese_forbid(), 1);
                auto rec = NewLoadRecords();
                rec->lineconfig.SetLineNum(t);
                AdoptCfgRecords(rec);
                // Every adopted record got a line number, so whichever thread's record is read, it
                // must have one.
                EXPECT_TRUE(AdoptedCfgRecords()->lineconfig.linenum.has_value());
            }
        });
    }
    for (auto& th : threads) th.join();
    AdoptCfgRecords(adopted);
    // The top file is put back only when one was set before the test.
    if (top) SetTopCfgFile(top);
}

} // namespace
} // namespace SetupArgs
