// The line worker under polls: its own managers written by the line's
// thread (download records, progress, detection statuses, the AT reset
// answer) while eight host threads poll and a loader swaps the loaded record
// and image set; and what the worker reads of the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RegistryFakes.h"
#include "line/ImageDld.h"
#include "plines/FlashLineOne.h"
#include "SharedDefs/Constants.h"

namespace PlinesTest {
namespace {

using BurnCore::FlashLineOne;
using BurnCore::ImageDld;

// Builds lines as real FlashLineOne workers rather than TestLine fakes, so these tests exercise
// the worker's own managers.
std::shared_ptr<ProductLine> MakeWorkerRegistry() {
    return std::make_shared<ProductLine>(
        [](ProductLine& pl, std::int64_t id) { return std::make_shared<FlashLineOne>(pl, id); });
}

class Worker : public RegistryFixture {
protected:
    // Returns agentboot, bootloader and system in imglist and pkgA in pkgflximglist, each with a
    // body of size bytes.
    std::shared_ptr<BurnCore::ImageLists> MakeSet(long size) {
        auto lists = std::make_shared<BurnCore::ImageLists>();
        lists->imglist = {images.Make("agentboot", size), images.Make("bootloader", size), images.Make("system", size)};
        lists->pkgflximglist = {images.Make("pkgA", size)};
        return lists;
    }
    Images images;
    std::shared_ptr<ProductLine> reg = MakeWorkerRegistry();
};

TEST_F(Worker, IsMadeIdleWithItsOwnLoggerAndReadsTheRegistrysRecord) {
    auto handle = reg->GetLineById(7);
    auto& line = dynamic_cast<FlashLineOne&>(*handle);
    EXPECT_EQ(line.ModName, "Thread7");
    EXPECT_EQ(line.tDLDMgr.ModName, "Thread7");
    EXPECT_FALSE(line.IsBusy());
    EXPECT_EQ(line.GetTotalSize(), 0);
    EXPECT_EQ(line.GetBatchTotalSize(), 0);
    // GetDetectPara reads detect from the record installed in ToolState, so it is 0 while nothing
    // is installed.
    EXPECT_EQ(line.GetDetectPara(), 0) << "nothing loaded yet";

    auto args = std::make_shared<ParaArgs>();
    args->detect = 2;
    InstallLoaded(args, MakeSet(10));
    EXPECT_EQ(line.GetDetectPara(), 2);
    auto failed = std::make_shared<ParaArgs>();
    failed->detect = 1;
    // A record installed with loaded false leaves the line reporting the detect value of the last
    // successful load.
    InstallLoaded(failed, nullptr, /*loaded=*/false);
    EXPECT_EQ(line.GetDetectPara(), 2) << "a failed load is not the registry's record";

    // The image lock hooks are the registry's one image lock.
    line.ImageLock();
    // While the line holds ImageLock, a try_lock on ToolState's ImgLock from this thread fails;
    // once the line calls ImageUnLock it succeeds, and the test unlocks it again right away.
    EXPECT_FALSE(BurnCore::ToolState::Instance().ImgLock().try_lock());
    line.ImageUnLock();
    ASSERT_TRUE(BurnCore::ToolState::Instance().ImgLock().try_lock());
    BurnCore::ToolState::Instance().ImgLock().unlock();
}

TEST_F(Worker, StatusQueriesReadItsManagers) {
    const auto lists = MakeSet(10);
    InstallLoaded(std::make_shared<ParaArgs>(), lists);
    auto handle = reg->GetLineById(0);
    auto& line = dynamic_cast<FlashLineOne&>(*handle);
    // sys is imglist[2] and ag is imglist[0], which matches index 2 in the registry queries below.
    const ImageDld sys(lists->imglist[2]), ag(lists->imglist[0]);
    line.tDLDMgr.DLDStatInit(ag);
    line.tDLDMgr.SetDLDProcSize(ag, 99);
    line.tDLDMgr.DLDStatInit(sys);
    line.tDLDMgr.SetDLDFail(sys, 0x4010);
    line.tDLDMgr.SetDLDProcSize(sys, 40);
    EXPECT_EQ(reg->GetLineDldStat(0, 2), SharedDefs::gdldfail);
    EXPECT_EQ(reg->GetLineDldErrV(0, 2), 0x4010);
    // Index 1, the bootloader, was never given a record, so its status is empty.
    EXPECT_FALSE(reg->GetLineDldStat(0, 1));
    // The agent's 99 bytes are left out, so the line reports 40 rather than 139.
    EXPECT_EQ(reg->GetLineDldProcSize(0), 40u) << "the agent never counts";

    // Detection statuses are read as a queue: the polls return 0, then tDetSuccessStat (0xCCEE),
    // then nothing once the queue is empty.
    line.tBootDetMgr.BootDetMarkStat(0);
    line.tBootDetMgr.BootDetMarkStat(line.tBootDetMgr.tDetSuccessStat);
    EXPECT_EQ(reg->GetLineDetStat(0), 0);
    EXPECT_EQ(reg->GetLineDetStat(0), 0xCCEE);
    EXPECT_FALSE(reg->GetLineDetStat(0));

    EXPECT_FALSE(reg->GetLineATResetRsp(0));
    line.SetATResetRspStr(SharedDefs::Bytes{'O', 'K'});
    EXPECT_EQ(reg->GetLineATResetRsp(0), (SharedDefs::Bytes{'O', 'K'}));

    // A registry-wide reset drops the line's download records and its processed size.
    reg->ResetDldStat();
    EXPECT_FALSE(reg->GetLineDldStat(0, 2)) << "a reload drops the records";
    EXPECT_EQ(reg->GetLineDldProcSize(0), 0u);
}

TEST_F(Worker, EightPollersWhileItsThreadBurnsAndALoaderSwapsTheSet) {
    InstallLoaded(std::make_shared<ParaArgs>(), MakeSet(10));
    auto handle = reg->GetLineById(0);
    auto& line = dynamic_cast<FlashLineOne&>(*handle);
    ASSERT_EQ(reg->TryLockLine(line), 0);
    // The same 4096-byte set is handed to the loader on odd rounds, so the burning thread and a
    // reload may share the same image objects.
    const auto burnSet = MakeSet(4096);

    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    // Runs twenty detection rounds, each clearing, marking and setting an AT answer of round
    // bytes, before it starts one burn.
    threads.emplace_back([&] { // the line's own thread: detection rounds, then one burn block by block
        for (int round = 0; round < 20; ++round) {
            line.tBootDetMgr.BootDetClearStat();
            line.tBootDetMgr.BootDetMarkStat(0);
            line.SetATResetRspStr(SharedDefs::Bytes(static_cast<std::size_t>(round), 'x'));
            line.tBootDetMgr.BootDetMarkStat(line.tBootDetMgr.tDetSuccessStat);
        }
        line.LineOpSnap("burn");
        // Starts at index 1 to skip the agent, so only the bootloader and system images count;
        // each is sent in 16-byte steps from 0 to 4096, which is 257 progress writes.
        for (std::size_t i = 1; i < burnSet->imglist.size(); ++i) {
            const ImageDld img(burnSet->imglist[i]);
            line.tDLDMgr.DLDStatInit(img);
            line.tDLDMgr.SetDLDStart(img);
            for (std::uint64_t sent = 0; sent <= 4096; sent += 16) line.tDLDMgr.SetDLDProcSize(img, sent);
            line.tDLDMgr.SetDLDSuccess(img);
        }
        done = true;
    });
    threads.emplace_back([&] {
        for (int i = 0; !done; ++i) {
            auto args = std::make_shared<ParaArgs>();
            args->sysskip = i % 2;
            // Odd rounds install burnSet with sysskip set to 1; even rounds install a fresh
            // 10-byte set.
            InstallLoaded(args, i % 2 ? burnSet : MakeSet(10));
        }
    });
    std::atomic<int> wentDown{0};
    for (int p = 0; p < 8; ++p)
        threads.emplace_back([&] {
            std::uint64_t last = 0;
            while (!done) {
                const std::uint64_t now = reg->GetLineDldProcSize(0);
                if (now < last) ++wentDown;
                last = now;
                for (std::int64_t idx = 0; idx < 5; ++idx) {
                    (void)reg->GetLineDldStat(0, idx);
                    (void)reg->GetLineDldErrV(0, idx);
                }
                (void)reg->GetLineDldTotalSize(0);
                (void)reg->GetLineBatchDldTotalSize(0);
                (void)reg->GetLineDetStat(0);
                (void)reg->GetLineATResetRsp(0);
                ParaArgs a;
                a.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
                (void)reg->GetLineDldInfo(0, a);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wentDown, 0);
    // Two images of 4096 bytes each were sent in full, for a total of 8192.
    EXPECT_EQ(reg->GetLineDldProcSize(0), 2u * 4096);
    EXPECT_EQ(reg->UnLockLine(line), 0);
}

} // namespace
} // namespace PlinesTest
