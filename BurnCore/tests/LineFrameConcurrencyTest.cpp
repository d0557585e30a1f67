// The per-line frame under parallel host threads: a second command for a
// busy line is refused at once, a command for another line runs alongside,
// a line whose operation threw is free again, and the global lock is free
// after every path.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "BurnCore/DoMain.h"
#include "FrontFakes.h"

using namespace FrontTest;
using BurnCore::do_main;
using SharedDefs::CmdArgs;

namespace {

// A one-shot signal between threads.
class Gate {
public:
    void Open() {
        std::lock_guard lk(mu);
        open = true;
        cv.notify_all();
    }
    // False when it did not open in time (the test then fails, not hangs).
    bool Wait() {
        std::unique_lock lk(mu);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return open; });
    }

private:
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
};

CmdArgs Line(std::int64_t id) {
    CmdArgs c;
    c.lineid = id;
    return c;
}

void ExpectGlobalLockFree() {
    auto& lock = BurnCore::ToolState::Instance().GlobalLock();
    ASSERT_TRUE(lock.try_lock()) << "the global lock is held after the call";
    lock.unlock();
}

class LineFrameConcurrency : public FrontFixture {};

TEST_F(LineFrameConcurrency, BusyLineRefusedAtOnceWhileOtherLineRunsInParallel) {
    Gate line0Inside, line1Done, release0;
    pl->onOp = [&](const std::string&, ParaArgs& args) {
        if (args.LineId == 0) {
            line0Inside.Open();
            EXPECT_TRUE(release0.Wait());
        }
        return 0;
    };

    CmdArgs first = Line(0);
    auto burn0 = std::async(std::launch::async, [&] { return do_main("burn", first); });
    ASSERT_TRUE(line0Inside.Wait());

    // Same line from another thread: refused without waiting for the burn.
    CmdArgs second = Line(0);
    EXPECT_EQ(std::async(std::launch::async, [&] { return do_main("burn", second); }).get(),
              SharedDefs::LineBusyError);
    CmdArgs query = Line(0);
    query.tQueryAgDld = std::make_shared<SharedDefs::QueryAgDldClass>();
    EXPECT_EQ(do_main("query_agdld", query), SharedDefs::LineBusyError);
    EXPECT_EQ(query.tQueryAgDld->AgDownloadStatusVar, SharedDefs::AgNotDownloadStatus);

    // Another line runs to its end while line 0 is still inside its burn.
    CmdArgs other = Line(1);
    auto burn1 = std::async(std::launch::async, [&] { return do_main("burn", other); });
    EXPECT_EQ(burn1.get(), 0);
    EXPECT_TRUE(pl->Busy(0));
    ExpectGlobalLockFree();

    release0.Open();
    EXPECT_EQ(burn0.get(), 0);
    EXPECT_FALSE(pl->Busy(0));
    EXPECT_EQ(pl->Line(0)->Calls(), std::vector<std::string>{"Burn"}) << "the refused calls never ran";
    ExpectGlobalLockFree();
}

TEST_F(LineFrameConcurrency, RacingCallsForOneLineNeverOverlap) {
    Gate go;
    std::atomic<int> ran{0}, insideNow{0}, mostInside{0};
    pl->onOp = [&](const std::string&, ParaArgs&) {
        const int now = ++insideNow;
        for (int seen = mostInside; now > seen && !mostInside.compare_exchange_weak(seen, now);) {
        }
        ++ran;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --insideNow;
        return 0;
    };
    CmdArgs erase = Line(2);
    erase.memaddr = 0, erase.memlen = 0x1000;
    std::vector<CmdArgs> records(8, erase);
    std::vector<std::future<int>> calls;
    for (auto& rec : records)
        calls.push_back(std::async(std::launch::async, [&go, &rec] {
            go.Wait();
            return do_main("flasherase", rec);
        }));
    go.Open();
    int ok = 0, busy = 0;
    for (auto& f : calls) {
        const int r = f.get();
        ok += r == 0;
        busy += r == SharedDefs::LineBusyError;
    }
    EXPECT_EQ(ok + busy, 8) << "every call either ran or was refused as busy";
    EXPECT_GE(ok, 1);
    EXPECT_EQ(ran.load(), ok) << "only claimed calls reach the line";
    EXPECT_EQ(mostInside.load(), 1) << "never two operations on one line at once";
    EXPECT_FALSE(pl->Busy(2));
    ExpectGlobalLockFree();
}

TEST_F(LineFrameConcurrency, LineIsReleasedAfterAThrowAndLocksAreFreeOnEveryPath) {
    std::atomic<bool> fail{true};
    pl->onOp = [&](const std::string&, ParaArgs&) -> int {
        if (fail) throw std::runtime_error("serial port gone");
        return 0;
    };
    auto run = [](const char* cmd, CmdArgs rec) {
        return std::async(std::launch::async, [cmd, rec]() mutable { return do_main(cmd, rec); }).get();
    };

    EXPECT_EQ(run("burn", Line(3)), SharedDefs::LineExceptError);
    ExpectGlobalLockFree();
    fail = false;
    EXPECT_EQ(run("burn", Line(3)), 0) << "the line was released after the throw";
    ExpectGlobalLockFree();

    // Refusals and the commands that hold the global lock themselves.
    EXPECT_EQ(run("burn", Line(9)), SharedDefs::LineNoNumError);
    ExpectGlobalLockFree();
    CmdArgs glb;
    glb.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    EXPECT_EQ(run("getglbdld", glb), 0);
    ExpectGlobalLockFree();
    EXPECT_EQ(run("pkg2img", CmdArgs{}), 0);
    ExpectGlobalLockFree();
    EXPECT_EQ(run("nosuch", CmdArgs{}), SharedDefs::ParameterError);
    ExpectGlobalLockFree();
    CmdArgs broken = Line(0); // burnone without imgtype
    EXPECT_EQ(run("burnone", broken), SharedDefs::ParameterError);
    ExpectGlobalLockFree();
}

} // namespace
