#pragma once
// A production line for tests: device lines that record every operation they
// are asked for, the real non-waiting claim protocol over them, lines a test
// marks busy as if claimed, and resets of download states counted per line.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/LineApi.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"

namespace LineFakes {

using SharedDefs::ParaArgs;

// What a fake operation does: answer a code, throw, or wait first.
using OpHook = std::function<int(const std::string& op, ParaArgs& args)>;

// Records "<Op>" (and the copy it ran on) for every call.
class FakeLine : public BurnCore::FlashLineApi {
public:
    // hook is read at every call, so a test may change it between calls.
    FakeLine(std::int64_t id, const OpHook& hook) : lineId(id), onOp(hook) {}

    std::int64_t GetLineId() const override { return lineId; }

    std::vector<std::string> Calls() const {
        std::lock_guard lk(mu);
        return calls;
    }
    ParaArgs LastArgs() const {
        std::lock_guard lk(mu);
        return lastArgs;
    }

#define FAKE_OP(Name) \
    int Name(ParaArgs& args) override { return Record(#Name, args); }
    FAKE_OP(Burn)
    FAKE_OP(BurnOne)
    FAKE_OP(BurnAg)
    FAKE_OP(DoRst2DldBootProc)
    FAKE_OP(IdleSyncDetect)
    FAKE_OP(MemRead)
    FAKE_OP(MemWrite)
    FAKE_OP(ExtStorRead)
    FAKE_OP(ExtFlhErase)
    FAKE_OP(FlashErase)
    FAKE_OP(TurnSecDld)
    FAKE_OP(SysReset)
    FAKE_OP(SetTermMode)
    FAKE_OP(ExecRunTmCfg)
    FAKE_OP(FlashUUIDRd)
    FAKE_OP(EfuseRead)
    FAKE_OP(EfuseBurn)
    FAKE_OP(FetchChipID)
    FAKE_OP(FetchFbDevVer)
    FAKE_OP(WCLTryChkChocFlxChipId)
#undef FAKE_OP
    int DoQueryAgDld(ParaArgs& args, SharedDefs::QueryAgDldClass& rec) override {
        rec.AgDownloadStatusVar = SharedDefs::AgDownloadStatus;
        return Record("DoQueryAgDld", args);
    }

private:
    int Record(const char* op, ParaArgs& args) {
        {
            std::lock_guard lk(mu);
            calls.emplace_back(op);
            lastArgs = args;
        }
        return onOp ? onOp(op, args) : 0;
    }

    std::int64_t lineId;
    const OpHook& onOp;
    mutable std::mutex mu;
    std::vector<std::string> calls;
    ParaArgs lastArgs;
};

// Resets count for lines 0..3; a full reset is refused while a line is busy.
class FakeProductLine : public BurnCore::ProductLineApi {
public:
    OpHook onOp; // what every line's operations do

    std::shared_ptr<FakeLine> Line(std::int64_t id) {
        std::lock_guard lk(mu);
        auto it = lines.find(id);
        return it == lines.end() ? nullptr : it->second;
    }
    std::vector<std::string> Calls() const {
        std::lock_guard lk(mu);
        return calls;
    }
    bool Busy(std::int64_t id) const {
        std::lock_guard lk(mu);
        return busy.count(id) != 0;
    }
    int Releases() const { return releases; }
    // Marks exactly these lines busy, as if claimed.
    void SetBusy(std::set<std::int64_t> ids) {
        std::lock_guard lk(mu);
        busy = std::move(ids);
    }
    std::map<std::int64_t, int> Resets() const {
        std::lock_guard lk(mu);
        return resets;
    }

    std::shared_ptr<BurnCore::FlashLineApi> GetLineById(std::int64_t id) override {
        std::lock_guard lk(mu);
        auto& line = lines[id];
        if (!line) line = std::make_shared<FakeLine>(id, onOp);
        return line;
    }
    int TryLockLine(BurnCore::FlashLineApi& line) override {
        std::lock_guard lk(mu);
        return busy.insert(line.GetLineId()).second ? 0 : SharedDefs::LineBusyError;
    }
    int UnLockLine(BurnCore::FlashLineApi& line) override {
        std::lock_guard lk(mu);
        busy.erase(line.GetLineId());
        ++releases;
        return 0;
    }

    int GetPLStat() override {
        std::lock_guard lk(mu);
        return busy.empty() ? 0 : 1;
    }
    std::set<std::int64_t> GetBusyLineSet() override {
        std::lock_guard lk(mu);
        return busy;
    }
    void ResetDldStat() override {
        std::lock_guard lk(mu);
        if (!busy.empty()) return;
        for (std::int64_t l = 0; l < 4; ++l) ++resets[l];
    }
    void ResetDldStatIdleLines() override {
        std::lock_guard lk(mu);
        for (std::int64_t l = 0; l < 4; ++l)
            if (!busy.count(l)) ++resets[l];
    }
    void MarkLinesMoved(const std::set<std::int64_t>& lineids) override {
        std::lock_guard lk(mu);
        moves.push_back(lineids);
    }
    // The sets of every MarkLinesMoved, in order.
    std::vector<std::set<std::int64_t>> Moves() const {
        std::lock_guard lk(mu);
        return moves;
    }

    // Status: every line answers as an unknown one.
    std::optional<int> GetLineDldStat(std::int64_t, std::int64_t) override { return std::nullopt; }
    std::optional<int> GetLineDldErrV(std::int64_t, std::int64_t) override { return std::nullopt; }
    std::uint64_t GetLineDldProcSize(std::int64_t) override { return 0; }
    std::int64_t GetLineDldTotalSize(std::int64_t) override { return 0; }
    std::int64_t GetLineBatchDldTotalSize(std::int64_t) override { return 0; }
    std::optional<int> GetLineDetStat(std::int64_t) override { return -1; }
    std::optional<SharedDefs::Bytes> GetLineATResetRsp(std::int64_t) override { return std::nullopt; }

    int GetLineDldInfo(std::int64_t lineid, ParaArgs& args) override {
        Record("GetLineDldInfo");
        args.tdldinfo->UpdImgDldSize("line" + std::to_string(lineid), 10);
        return 0;
    }
    int GetGlbImgDldInfo(ParaArgs& args) override {
        Record("GetGlbImgDldInfo");
        args.tdldinfo->UpdImgDldSize("all", 20);
        return 0;
    }
    int Pkg2Img(ParaArgs&) override { return Record("Pkg2Img"); }
    int ChkPkgImg(ParaArgs&) override { return Record("ChkPkgImg"); }

private:
    int Record(const char* what) {
        std::lock_guard lk(mu);
        calls.emplace_back(what);
        return 0;
    }

    mutable std::mutex mu;
    std::map<std::int64_t, std::shared_ptr<FakeLine>> lines;
    std::set<std::int64_t> busy;
    std::map<std::int64_t, int> resets;
    std::vector<std::set<std::int64_t>> moves;
    std::atomic<int> releases{0};
    std::vector<std::string> calls;
};

} // namespace LineFakes
