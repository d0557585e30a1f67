#pragma once
// A registry of device lines for tests: lines whose managers are a few
// atomics the test sets, the image set and loaded record installed as a load
// would, and image records with bodies of chosen sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "setup/ToolState.h"
#include "plines/ProductLine.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"
#include "Image/ImageInfo.h"

namespace PlinesTest {

using BurnCore::ImgDldState;
using BurnCore::ProductLine;
using BurnCore::RegistryLine;
using SharedDefs::ParaArgs;

// A line whose polled values the test writes from any thread.
class TestLine : public RegistryLine {
public:
    using RegistryLine::RegistryLine;

#define TEST_LINE_OP(Name) \
    int Name(ParaArgs&) override { return 0; }
    TEST_LINE_OP(Burn)
    TEST_LINE_OP(BurnOne)
    TEST_LINE_OP(BurnAg)
    TEST_LINE_OP(DoRst2DldBootProc)
    TEST_LINE_OP(IdleSyncDetect)
    TEST_LINE_OP(MemRead)
    TEST_LINE_OP(MemWrite)
    TEST_LINE_OP(ExtStorRead)
    TEST_LINE_OP(ExtFlhErase)
    TEST_LINE_OP(FlashErase)
    TEST_LINE_OP(TurnSecDld)
    TEST_LINE_OP(SysReset)
    TEST_LINE_OP(SetTermMode)
    TEST_LINE_OP(ExecRunTmCfg)
    TEST_LINE_OP(FlashUUIDRd)
    TEST_LINE_OP(EfuseRead)
    TEST_LINE_OP(EfuseBurn)
    TEST_LINE_OP(FetchChipID)
    TEST_LINE_OP(FetchFbDevVer)
    TEST_LINE_OP(WCLTryChkChocFlxChipId)
#undef TEST_LINE_OP
    int DoQueryAgDld(ParaArgs&, SharedDefs::QueryAgDldClass&) override { return 0; }

    void SetState(const std::string& imgtype, ImgDldState st) {
        std::lock_guard lk(mu);
        states[imgtype] = st;
    }
    std::optional<ImgDldState> GetImgDldState(const BurnCore::ImgPtr& img) const override {
        std::lock_guard lk(mu);
        const auto it = states.find(img->GetImgType());
        if (it == states.end()) return std::nullopt;
        return it->second;
    }
    bool HasState(const std::string& imgtype) const {
        std::lock_guard lk(mu);
        return states.count(imgtype) != 0;
    }
    std::uint64_t GetDLDProcSize() const override {
        if (procRead) procRead();
        return procSize;
    }
    std::optional<int> BootDetGetStat() override {
        std::lock_guard lk(mu);
        if (detStats.empty()) return std::nullopt;
        const int st = detStats.front();
        detStats.erase(detStats.begin());
        return st;
    }
    void QueueDetStat(int st) {
        std::lock_guard lk(mu);
        detStats.push_back(st);
    }
    std::optional<SharedDefs::Bytes> GetATResetRsp() const override {
        std::lock_guard lk(mu);
        return atRsp;
    }
    void SetATResetRsp(std::optional<SharedDefs::Bytes> rsp) {
        std::lock_guard lk(mu);
        atRsp = std::move(rsp);
    }
    void ResetDldStat() override {
        std::lock_guard lk(mu);
        states.clear();
        ++resets;
    }
    int Resets() const {
        std::lock_guard lk(mu);
        return resets;
    }
    void MarkMoved() override { ++moves; }

    std::atomic<int> moves{0};

    std::atomic<std::uint64_t> procSize{0};
    // Runs inside every processed-size read; set before any poller starts.
    std::function<void()> procRead;

private:
    mutable std::mutex mu;
    std::map<std::string, ImgDldState> states;
    std::vector<int> detStats;
    std::optional<SharedDefs::Bytes> atRsp;
    int resets = 0;
};

inline std::shared_ptr<ProductLine> MakeTestRegistry() {
    return std::make_shared<ProductLine>(
        [](ProductLine& pl, std::int64_t id) { return std::make_shared<TestLine>(pl, id); });
}

inline TestLine& AsTest(const std::shared_ptr<BurnCore::FlashLineApi>& line) {
    return dynamic_cast<TestLine&>(*line);
}

// Image records whose bodies lie in one temporary folder.
class Images {
public:
    // A record of the type with a body of bodySize bytes; no body file at all
    // when bodySize is negative.
    BurnCore::ImgPtr Make(const std::string& imgtype, long bodySize) {
        ParaArgs a;
        a.bodypath = dir.Path(imgtype + ".bin");
        if (bodySize >= 0) dir.Write(imgtype + ".bin", std::string(static_cast<std::size_t>(bodySize), 'x'));
        auto img = std::make_shared<Image::ImageInfo>();
        img->InitInfo(a, imgtype);
        return img;
    }
    static std::int64_t HeadLen() { return 272; }

private:
    TestSupport::TempDir dir;
};

// Installs a record as a load that succeeded (or failed) leaves it.
inline void InstallLoaded(std::shared_ptr<ParaArgs> args, BurnCore::ImageListsPtr images, bool loaded = true) {
    BurnCore::ToolState::Instance().Install(
        std::make_shared<const BurnCore::LoadedRecord>(BurnCore::LoadedRecord{std::move(args), loaded}),
        std::move(images));
}

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override { BurnCore::ToolState::Instance().ResetForTests(); }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    bool Logged(Journal::Level level, const std::string& text) const {
        for (const auto& l : cap.lines())
            if (l.level == level && l.text.find(text) != std::string::npos) return true;
        return false;
    }

    TestSupport::LogCapture cap;
    std::shared_ptr<ProductLine> pl = MakeTestRegistry();
};

} // namespace PlinesTest
