// The parameter-load front: synchronous and asynchronous hand-over, the
// not-loaded mark of a failed load, and what a refused reload leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "setup/ArgCopies.h"
#include "BurnCore/ImageLookups.h"
#include "setup/ParaLoadFront.h"
#include "SharedDefs/ErrorCodes.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;
using namespace ToolSetupTest;

namespace {

// Builds an empty record that carries only the async flag. The busy-line test further down shows
// that 0 and 2 both count as not async, so only 1 selects the asynchronous path.
std::shared_ptr<SharedDefs::ParaArgs> Fresh(int async = 0) {
    auto a = std::make_shared<SharedDefs::ParaArgs>();
    a->mului_async_load_en = async;
    return a;
}

// Dereferences the handed-over record without checking it, so call it only after a load has handed
// one over.
std::string LoadedDigest() { return ToolState::Instance().Loaded()->args->curdigest; }

} // namespace

class ParaLoadFront : public ToolStateFixture {};

// Before any load the tool copy has no record, and the device copy refuses with ParameterError and
// leaves its out-parameter null.
TEST_F(ParaLoadFront, NoRecordBeforeTheFirstLoad) {
    EXPECT_EQ(GetCopyFromPLArgs().args, nullptr);
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), SharedDefs::ParameterError);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(ParaLoadFront, SyncLoadHandsOverRecordImagesAndLayoutTogether) {
    // The layout is set before the load so that the check further down can show the load applied
    // it.
    config->layout.ap_flash_size = 0x200000;
    auto args = Fresh();
    EXPECT_EQ(LoadParaToArgs(args), 0);
    EXPECT_EQ(args->cfgfile, "/cfg/config.ini");
    EXPECT_TRUE(Logged(cap, "Load para sync success"));

    const auto loaded = ToolState::Instance().Loaded();
    EXPECT_EQ(loaded->args, args);
    EXPECT_TRUE(loaded->loaded);
    EXPECT_EQ(GetImgInfoByIdx(imgidx_sys)->GetBodyPath(), "sys_D1.bin");
    EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, 0x200000u);
    EXPECT_EQ(line->Resets(), (std::map<std::int64_t, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));

    std::shared_ptr<SharedDefs::ParaArgs> copy;
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->curdigest, "D1");
}

// The first load succeeds with digest D1. The second fails, so the test can show which parts it
// replaces (the record) and which it leaves (the images and the layout).
TEST_F(ParaLoadFront, FailedSyncLoadKeepsItsCodeButDeviceCommandsRefuse) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    const auto imagesBefore = ToolState::Instance().Images();

    config->loadRet = SharedDefs::FileNotExistErr;
    config->digest = "D2";
    config->layout.ap_flash_size = 0x200000;
    auto failed = Fresh();
    cap.clear();
    // The loader's own error code comes back unchanged, rather than a generic refusal.
    EXPECT_EQ(LoadParaToArgs(failed), SharedDefs::FileNotExistErr);
    EXPECT_FALSE(Logged(cap, "Load para sync success"));

    const auto loaded = ToolState::Instance().Loaded();
    EXPECT_EQ(loaded->args, failed);      // the half-loaded record is handed over
    EXPECT_FALSE(loaded->loaded);         // but marked not loaded
    EXPECT_EQ(ToolState::Instance().Images(), imagesBefore);
    EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, SharedDefs::APFlashMaxSizeDefault);
    // The count is 2: one reset from the successful load and one from the failed load.
    EXPECT_EQ(line->Resets().at(0), 2);   // all lines reset, also after a failure
    // The single move comes from the first load, which succeeded.
    EXPECT_EQ(line->Moves().size(), 1u); // only a load that succeeded moves lines

    std::shared_ptr<SharedDefs::ParaArgs> copy;
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), SharedDefs::ParameterError);
    EXPECT_NE(GetCopyFromPLArgs().args, nullptr); // tool commands still get a copy

    // Once a later load succeeds, the device copy works again; the refusal lasts only until then.
    config->loadRet = 0;
    EXPECT_EQ(LoadParaToArgs(Fresh()), 0);
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), 0);
}

// The fake loader fills a valid D1 record, then asks for the cp system. The image build rejects
// this, so the load as a whole fails after the loader itself returned 0.
TEST_F(ParaLoadFront, FailedImageBuildMarksTheRecordNotLoaded) {
    config->onLoad = [](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D1");
        a.cp_sysskip = 0; // no list names cp_system: the build refuses
        return 0;
    };
    EXPECT_EQ(LoadParaToArgs(Fresh()), SharedDefs::ParameterError);
    EXPECT_TRUE(Logged(cap, "loadpara error->InitLoadImgInfo 2"));
    EXPECT_FALSE(ToolState::Instance().Loaded()->loaded);
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), SharedDefs::ParameterError);
}

// The section asks for a path by chip id under an image type that is not flex. The build throws,
// and the front logs this as the same InitLoadImgInfo failure as a plain refusal.
TEST_F(ParaLoadFront, ImageBuildThatThrowsLogsBothFailureLines) {
    BurnCore::FlexSection bad;
    bad.flexname = "notflex";
    bad.choose_path_by_chipid = 1;
    bad.choice.choose_path_by_chipid = 1;
    bad.choice.imgtype = "notflex";
    config->flex = {bad};
    EXPECT_EQ(LoadParaToArgs(Fresh()), SharedDefs::ParameterError);
    EXPECT_TRUE(Logged(cap, "loadpara error->InitLoadImgInfo 2"));
    EXPECT_FALSE(ToolState::Instance().Loaded()->loaded);
}

TEST_F(ParaLoadFront, AsyncReloadWhoseImageBuildFailsTakesNothingOver) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    const auto recordBefore = ToolState::Instance().Loaded();
    const auto imagesBefore = ToolState::Instance().Images();
    const auto resetsBefore = line->Resets();
    line->SetBusy({1});
    config->onLoad = [](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D1"); // same digest: taken over without a difference test
        a.ap_flash_size = 0x200000;
        a.cp_sysskip = 0;    // no list names cp_system: the build refuses
        return 0;
    };
    cap.clear();
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), SharedDefs::ParameterError);
    EXPECT_FALSE(Logged(cap, "Load para async success"));
    // The pointer is the same one, not just an equal record, so nothing was swapped in.
    EXPECT_EQ(ToolState::Instance().Loaded(), recordBefore);
    EXPECT_EQ(ToolState::Instance().Images(), imagesBefore);
    EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, SharedDefs::APFlashMaxSizeDefault);
    EXPECT_EQ(line->Resets(), resetsBefore);
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    EXPECT_EQ(GetDevCopyFromPLArgs(copy), 0); // new commands still run on the old record
}

// The loader count stays at 1, which proves the refused calls never reached the loader.
TEST_F(ParaLoadFront, BusyLineRefusesAReloadThatIsNotAsync) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    line->SetBusy({1});
    for (int async : {0, 2}) {
        EXPECT_EQ(LoadParaToArgs(Fresh(async)), SharedDefs::LineBusyError);
    }
    EXPECT_TRUE(Logged(cap, "Can not reload para when process is not idle"));
    EXPECT_EQ(config->loads, 1);
    EXPECT_EQ(LoadedDigest(), "D1");

    // While all lines are idle the flag changes nothing: the sync path runs.
    line->SetBusy({});
    // With no line busy, the flag 1 still goes through the synchronous path, as its log line
    // shows.
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), 0);
    EXPECT_TRUE(Logged(cap, "Load para sync success"));
}

// Called directly, the asynchronous entry checks the flag itself and refuses with
// UnknownExceptError.
TEST_F(ParaLoadFront, AsyncEntryWithoutTheFlagIsRefused) {
    EXPECT_EQ(LoadParaToArgs_MuluiAsynLoad(Fresh(0)), SharedDefs::UnknownExceptError);
    EXPECT_TRUE(Logged(cap, "Can not load para async , mului_async_load_en not valid"));
}

// Only the host's command record is filled in. No parameter record is handed over, so Loaded()
// stays null.
TEST_F(ParaLoadFront, PreLoadWritesTheTopFileIntoTheHostRecord) {
    SharedDefs::CmdArgs cmd;
    EXPECT_EQ(PreLoadConstPara(cmd), 0);
    EXPECT_EQ(cmd.cfgfile, "/cfg/config.ini");
    EXPECT_TRUE(Logged(cap, "PreLoad para sync success"));
    EXPECT_EQ(ToolState::Instance().Loaded(), nullptr);
}

// ---- The asynchronous reload matrix ---------------------------------------

struct AsyncCase {
    // Names the case; the suite's name generator uses it as the test name.
    const char* name;
    // When true, a synchronous D1 load runs first, so the reload has something to compare against.
    bool loadedBefore;
    // The digest the fake loader gives the new record.
    const char* newDigest;
    // What the fake change detection reports. In these cases a first member of 1 is refused only
    // when a digest differs and some line is busy, and the second member is matched against the
    // busy lines.
    BurnCore::ConfDiffResult diff;
    // When true, the fake change detection throws instead of reporting.
    bool diffThrows;
    int loadRet;
    int expectRet;
    // Null means no log line is checked for that case.
    const char* expectLog;
};

class AsyncReload : public ParaLoadFront, public ::testing::WithParamInterface<AsyncCase> {};

TEST_P(AsyncReload, TakesOverOnlyWhatBusyLinesMayNotice) {
    const auto& c = GetParam();
    if (c.loadedBefore) {
        ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    }
    const auto recordBefore = ToolState::Instance().Loaded();
    const auto imagesBefore = ToolState::Instance().Images();
    const auto resetsBefore = line->Resets();
    const auto movesBefore = line->Moves().size();

    line->SetBusy({1});
    // The busy line is set before the fake is configured, so every case runs its reload on the
    // asynchronous path.
    config->digest = c.newDigest;
    config->diff = c.diff;
    config->diffThrows = c.diffThrows;
    config->loadRet = c.loadRet;
    // Set so that a taken-over reload shows 0x200000, while a refused one leaves the default in
    // place.
    config->layout.ap_flash_size = 0x200000;
    auto args = Fresh(1);
    EXPECT_EQ(LoadParaToArgs(args), c.expectRet);
    if (c.expectLog) {
        EXPECT_TRUE(Logged(cap, c.expectLog)) << c.expectLog;
    }

    auto resets = line->Resets();
    if (c.expectRet == 0) {
        EXPECT_EQ(ToolState::Instance().Loaded()->args, args);
        EXPECT_TRUE(ToolState::Instance().Loaded()->loaded);
        EXPECT_EQ(GetImgInfoByIdx(imgidx_sys)->GetBodyPath(), std::string("sys_") + c.newDigest + ".bin");
        EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, 0x200000u);
        // Each idle line gets one more reset. In NeverLoaded no earlier load reset anything, so
        // each count is 1.
        for (int l : {0, 2, 3}) EXPECT_EQ(resets[l], resetsBefore.count(l) ? resetsBefore.at(l) + 1 : 1);
        EXPECT_EQ(resets[1], resetsBefore.count(1) ? resetsBefore.at(1) : 0); // the busy line keeps its states
        EXPECT_EQ(line->Moves().size(), movesBefore + 1); // lines on other ports are told
    } else {
        EXPECT_EQ(ToolState::Instance().Loaded(), recordBefore);
        EXPECT_EQ(ToolState::Instance().Images(), imagesBefore);
        EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, SharedDefs::APFlashMaxSizeDefault);
        EXPECT_EQ(line->Resets(), resetsBefore);
        EXPECT_EQ(line->Moves().size(), movesBefore); // no line is moved by a reload not taken over
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, AsyncReload,
    ::testing::Values(
        AsyncCase{"NeverLoaded", false, "D2", {1, {1}}, false, 0, 0, "Load para async success"},
        AsyncCase{"SameDigest", true, "D1", {1, {1}}, false, 0, 0, "Load para not change, para digest same to previous"},
        AsyncCase{"PortOfIdleLine", true, "D2", {0, {2}}, false, 0, 0, "Load para async success."},
        AsyncCase{"PortOfBusyLine", true, "D2", {0, {1, 2}}, false, 0, SharedDefs::LineBusyError,
                  "ChkConfParaChgForbid ForbidSet {1}"},
        AsyncCase{"OtherChange", true, "D2", {1, {}}, false, 0, SharedDefs::LineBusyError,
                  "Load para async not allow when at least one line is busy, digest not equal"},
        AsyncCase{"DiffFails", true, "D2", {0, {}}, true, 0, SharedDefs::LineBusyError, "ChkConfParaChgForbid except"},
        AsyncCase{"LoadFails", true, "D2", {0, {}}, false, SharedDefs::FileNotExistErr, SharedDefs::FileNotExistErr,
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParaLoadFront, ForbidSetListsEveryBusyChangedLineInOrder) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    // Busy lines {3, 1, 0} meet changed lines {3, 1, 2} in {1, 3}. The log lists them in ascending
    // order, whatever order either set was given in.
    line->SetBusy({3, 1, 0});
    config->digest = "D2";
    config->diff = {0, {3, 1, 2}};
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), SharedDefs::LineBusyError);
    EXPECT_TRUE(Logged(cap, "ChkConfParaChgForbid ForbidSet {1, 3}"));
    // The previous and current digests are logged as escaped bytes.
    EXPECT_TRUE(Logged(cap, "Load para async predigest b'\\x44\\x31'"));
    EXPECT_TRUE(Logged(cap, "Load para async curdigest b'\\x44\\x32'"));
}

// ---- Threads ---------------------------------------------------------------

class ParaLoadFrontConcurrency : public ParaLoadFront {};

TEST_F(ParaLoadFrontConcurrency, CopyWaitsForAReloadInProgress) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    std::promise<void> entered, release;
    auto releaseFuture = release.get_future().share();
    // The fake loader signals that it has entered, then blocks until released. The reload is
    // therefore still in progress while the copier starts.
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        entered.set_value();
        releaseFuture.wait();
        FillLoaded(a, "D2");
        return 0;
    };
    auto reload = std::async(std::launch::async, [] { return LoadParaToArgs(Fresh()); });
    entered.get_future().wait();

    std::atomic<bool> copied{false};
    auto copier = std::async(std::launch::async, [&] {
        auto c = GetCopyFromPLArgs();
        copied = true;
        return c.args->curdigest;
    });
    // The pause only gives the copier time to run. If the copy did not wait for the reload, it
    // would have finished by then and set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(copied.load());
    release.set_value();
    EXPECT_EQ(reload.get(), 0);
    // The copy returns D2, the new record, so it waited for the reload rather than reading the old
    // one.
    EXPECT_EQ(copier.get(), "D2");
}

// Readers run beside 50 reloads; each reload waits until every reader has
// read since the one before, so the reads fall between all of them however
// the threads are scheduled.
TEST_F(ParaLoadFrontConcurrency, RecordAndImageSetAreAlwaysSeenTogether) {
    ASSERT_EQ(LoadParaToArgs(Fresh()), 0);
    line->SetBusy({1});
    config->diff = {0, {}};
    std::atomic<int> n{0};
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "R" + std::to_string(++n));
        return 0;
    };
    constexpr int kReaders = 2, kReloads = 50;
    std::mutex mu;
    std::condition_variable readDone;
    int reloadsDone = 0;                 // guarded by mu
    std::array<int, kReaders> readSince; // per reader: reloads done when its last read began; guarded by mu
    // Starting at -1 makes the first reload wait until each reader has read at least once.
    readSince.fill(-1);
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0}, reads{0};
    auto reader = [&](int id) {
        while (!stop) {
            // Taken before the read, so that a recorded read is known to have started after that
            // many reloads.
            int since = 0;
            {
                std::lock_guard lk(mu);
                since = reloadsDone;
            }
            {
                // Under the global lock the record and the image set must match: the system image
                // body is the record's system file.
                std::lock_guard lk(ToolState::Instance().GlobalLock());
                const auto rec = ToolState::Instance().Loaded();
                const auto imgs = ToolState::Instance().Images();
                if (imgs->imglist[imgidx_sys]->GetBodyPath() != rec->args->sys_biname) ++mismatches;
            }
            // The copy is read outside the lock, so only its presence is checked.
            auto copy = GetCopyFromPLArgs();
            if (!copy.args || !GetImgInfoByType("system")) ++mismatches;
            ++reads;
            {
                std::lock_guard lk(mu);
                readSince[id] = since;
            }
            readDone.notify_all();
        }
    };
    // True once every reader has read since the last reload; false after a
    // generous bound, which only a reader that never runs can reach.
    auto everyReaderReadSinceTheLastReload = [&] {
        std::unique_lock lk(mu);
        // The predicate holds once each reader's last read began after the latest reload.
        return readDone.wait_for(lk, std::chrono::seconds(60), [&] {
            return std::all_of(readSince.begin(), readSince.end(), [&](int s) { return s >= reloadsDone; });
        });
    };
    std::thread r1(reader, 0), r2(reader, 1);
    for (int i = 0; i < kReloads; ++i) {
        if (!everyReaderReadSinceTheLastReload()) {
            ADD_FAILURE() << "a reader did not read within 60 s before reload " << i + 1;
            break;
        }
        EXPECT_EQ(LoadParaToArgs(Fresh(1)), 0);
        std::lock_guard lk(mu);
        ++reloadsDone;
    }
    EXPECT_TRUE(everyReaderReadSinceTheLastReload()) << "no read after the last reload";
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Each reader reads before each of the 50 reloads and once after the last, so there are at
    // least 2 × 51 = 102 reads.
    EXPECT_GE(reads.load(), kReaders * (kReloads + 1));
    EXPECT_EQ(LoadedDigest(), "R50");
}

// An unknown argument fails before the loader runs, so the load count stays at 0. Without
// arguments the image set is built, but no record is handed over.
TEST_F(ParaLoadFront, DoInitBuildsTheImageSetWithoutHandingOver) {
    EXPECT_EQ(do_init({"--bogus"}), SharedDefs::ParameterError);
    EXPECT_EQ(config->loads, 0);
    EXPECT_EQ(do_init(), 0);
    EXPECT_EQ(ToolState::Instance().Loaded(), nullptr);
    EXPECT_EQ(GetImgInfoByType("system")->GetBodyPath(), "sys_D1.bin");
}
