// Host threads poll a line while its own thread writes its statuses and a
// loader swaps the loaded record and image set: no race, no torn value, and
// the processed size a poller sees never goes down.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RegistryFakes.h"
#include "SharedDefs/Constants.h"

namespace PlinesTest {
namespace {

class PollWhileBurning : public RegistryFixture {};

TEST_F(PollWhileBurning, EightPollersABurnerAndALoader) {
    Images images;
    auto makeSet = [&](long size) {
        auto lists = std::make_shared<BurnCore::ImageLists>();
        lists->imglist = {images.Make("agentboot", size), images.Make("bootloader", size), images.Make("system", size)};
        lists->pkgflximglist = {images.Make("pkgA", size)};
        return lists;
    };
    InstallLoaded(std::make_shared<ParaArgs>(), makeSet(10));
    auto handle = pl->GetLineById(0);
    auto& line = AsTest(handle);
    // The line stays locked by the test from here until the final UnLockLine, which is expected to
    // return 0.
    ASSERT_EQ(pl->TryLockLine(*handle), 0);

    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { // the line's own thread
        for (int i = 0; i < 2000; ++i) {
            // The writer loop: the status written for "system" alternates between gdldsuccess for
            // even i and gdldstart for odd i, so pollers may only ever see those two values.
            line.UpdateDldSnap(i % 2 ? "burn" : "burnone");
            line.SetState("system", {i % 2 ? SharedDefs::gdldstart : SharedDefs::gdldsuccess, 0});
            // procSize is an atomic that only ever grows, by 7 for each of the 2000 rounds, so it
            // ends at 14000.
            line.procSize += 7;
            // Queues the statuses 0, 100, …, 1900, twenty in all; each GetLineDetStat poll may
            // take one off the queue.
            if (i % 100 == 0) line.QueueDetStat(i);
        }
        done = true;
    });
    threads.emplace_back([&] { // asynchronous reloads
        // Reloads until the writer sets done; blskip alternates and the body sizes cycle through
        // 10, 11 and 12 bytes, rewriting the same body files each time.
        for (int i = 0; !done; ++i) {
            auto args = std::make_shared<ParaArgs>();
            args->blskip = i % 2;
            InstallLoaded(args, makeSet(10 + i % 3));
        }
    });
    std::atomic<int> wentDown{0}, badState{0};
    for (int p = 0; p < 8; ++p)
        threads.emplace_back([&] {
            std::uint64_t last = 0;
            while (!done) {
                const std::uint64_t now = pl->GetLineDldProcSize(0);
                // A processed size lower than the last one seen by this poller counts as a
                // failure.
                if (now < last) ++wentDown;
                last = now;
                for (std::int64_t idx = 0; idx < 5; ++idx) {
                    const auto st = pl->GetLineDldStat(0, idx);
                    // An empty result means no state is recorded for that image, which is allowed;
                    // only a present value other than the two written ones counts.
                    if (st && *st != SharedDefs::gdldstart && *st != SharedDefs::gdldsuccess) ++badState;
                    (void)pl->GetLineDldErrV(0, idx);
                }
                (void)pl->GetLineDldTotalSize(0);
                (void)pl->GetLineBatchDldTotalSize(0);
                (void)pl->GetLineDetStat(0);
                (void)pl->GetLineATResetRsp(0);
                // Each round uses a fresh ParaArgs with its own DldInfoClass for GetLineDldInfo to
                // fill.
                SharedDefs::ParaArgs a;
                a.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
                (void)pl->GetLineDldInfo(0, a);
            }
        });
    // Only the writer sets done, so the loader and the pollers stop once it finishes.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wentDown, 0);
    EXPECT_EQ(badState, 0);
    EXPECT_EQ(pl->GetLineDldProcSize(0), 7u * 2000);
    EXPECT_EQ(pl->UnLockLine(*handle), 0);
}

} // namespace
} // namespace PlinesTest
