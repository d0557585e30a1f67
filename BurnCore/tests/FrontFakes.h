#pragma once
// Fakes for the command front end's tests: a device line that records every
// operation it is asked for, a production line with the real claim protocol
// over such lines, a configuration service that records its calls, and a
// fixture that installs them with a loaded record of a given line count.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "BurnCore/LineApi.h"
#include "BurnCore/Startup.h"
#include "BurnCore/ToolState.h"
#include "ConfigServiceDefault.h"
#include "Journal/TestHooks.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"

namespace FrontTest {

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

// The registry with a non-waiting claim, as the production line has it.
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

    int GetPLStat() override {
        std::lock_guard lk(mu);
        return busy.empty() ? 0 : 1;
    }
    std::set<int> GetBusyLineSet() override {
        std::lock_guard lk(mu);
        return {busy.begin(), busy.end()};
    }
    void ResetDldStat() override {}
    void ResetDldStatIdleLines() override {}
    std::mutex& ImgLock() override { return imgLock; }

private:
    int Record(const char* what) {
        std::lock_guard lk(mu);
        calls.emplace_back(what);
        return 0;
    }

    mutable std::mutex mu;
    std::map<std::int64_t, std::shared_ptr<FakeLine>> lines;
    std::set<std::int64_t> busy;
    std::atomic<int> releases{0};
    std::vector<std::string> calls;
    std::mutex imgLock;
};

// What a successful configuration load leaves on the record, as far as the
// front end reads it: two lines, the CP system image on AP flash, boot
// detection, a regeneration state and a port filter.
inline int FillLoaded(ParaArgs& a) {
    a.lineconfig = std::make_shared<SetupArgs::LineConfig>();
    a.lineconfig->linenum = 2;
    a.ap_flash_spec_images = {"cp_system"};
    a.detect = 1;
    a.pkg_inicfg_regened_intv = 2;
    a.filter_embedusb = 1;
    a.filter_explicitcom_list = std::make_shared<std::vector<std::string>>(1, "VID:PID=1A86:7523");
    return 0;
}

// Forwards to the real configuration service; records the calls the
// commands make and answers them as told.
class RecordingConfig : public BurnCore::ConfigService {
public:
    std::function<int(ParaArgs&)> onLoad = FillLoaded;
    int regenResult = 0;
    int preloadResult = 0;
    std::string topCfgFile = "/cfg/top.ini";

    std::vector<std::string> Calls() const {
        std::lock_guard lk(mu);
        return calls;
    }

    std::string GetTopCfgFile() override { return topCfgFile; }
    int SetTopCfgFile(const std::optional<std::string>& cfgfile) override {
        Record("SetTopCfgFile " + cfgfile.value_or("<none>"));
        return 0;
    }
    int LoadParaToArgs(ParaArgs& args) override {
        Record("LoadParaToArgs " + args.cfgfile);
        return onLoad(args);
    }
    int PreLoadConstPara(const std::string& cfgfile) override {
        Record("PreLoadConstPara " + cfgfile);
        return preloadResult;
    }
    int RegenCfgFile(ParaArgs&) override {
        Record("RegenCfgFile");
        return regenResult;
    }
    void ApplyFlashLayout(const ParaArgs&) override {}
    BurnCore::ConfDiffResult ConfDiffProc(const ParaArgs& args) override { return inner->ConfDiffProc(args); }
    void DeepenCopy(ParaArgs& args) override { inner->DeepenCopy(args); }
    std::shared_ptr<SharedDefs::TransParaClass> CopyTransPara(const SharedDefs::TransParaClass& tree) override {
        return inner->CopyTransPara(tree);
    }
    std::optional<std::string> AutoTerminateList(const ParaArgs& args) override {
        return inner->AutoTerminateList(args);
    }
    std::vector<BurnCore::FlexSection> FlexSections(const ParaArgs&) override { return {}; }
    std::vector<BurnCore::FlexSection> PkgFlxSections(const ParaArgs&) override { return {}; }

private:
    void Record(std::string what) {
        std::lock_guard lk(mu);
        calls.push_back(std::move(what));
    }
    std::shared_ptr<BurnCore::ConfigService> inner = BurnCore::MakeDefaultConfigService();
    mutable std::mutex mu;
    std::vector<std::string> calls;
};

// A record as a configuration load leaves it, with linenum lines.
inline std::shared_ptr<ParaArgs> LoadedArgs(std::int64_t linenum) {
    auto args = std::make_shared<ParaArgs>();
    args->lineconfig = std::make_shared<SetupArgs::LineConfig>();
    args->lineconfig->linenum = linenum;
    return args;
}

// Installs the fakes and a loaded record; captures the log; puts the
// component's shared state back afterwards.
class FrontFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BurnCore::EnsureStarted();
        Journal::ResetForTests(); // no console or file output from the start-up
        capture = std::make_unique<Journal::LogCapture>();
        BurnCore::ToolState::Instance().ResetForTests();
        BurnCore::ToolState::Instance().SetConfigService(config);
        BurnCore::InstallProductLine(pl);
        Load(4);
    }
    void TearDown() override {
        capture.reset();
        BurnCore::ToolState::Instance().ResetForTests();
    }

    // Installs a loaded record with that many lines (a hand-over's result).
    void Load(std::int64_t linenum, std::function<void(ParaArgs&)> tweak = nullptr) {
        auto args = LoadedArgs(linenum);
        if (tweak) tweak(*args);
        BurnCore::ToolState::Instance().Install(
            std::make_shared<const BurnCore::LoadedRecord>(BurnCore::LoadedRecord{args, true}), nullptr);
    }

    // Captured lines containing text (the logger prefix included).
    std::vector<Journal::LogCapture::Line> LinesWith(const std::string& text) const {
        std::vector<Journal::LogCapture::Line> out;
        for (auto& l : capture->lines())
            if (l.text.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    // The one captured line that equals "[DudozEvo]    " + text, with the
    // per-call thread tag of lineid when tagged.
    bool HasLine(const std::string& text, Journal::Level level, std::optional<std::int64_t> taggedLine) const {
        const std::string prefix = "[DudozEvo]    " + text;
        for (auto& l : capture->lines()) {
            if (l.level != level || l.text.rfind(prefix, 0) != 0) continue;
            const std::string rest = l.text.substr(prefix.size());
            if (!taggedLine && rest.empty()) return true;
            if (taggedLine &&
                std::regex_match(rest, std::regex(", Thread" + std::to_string(*taggedLine) + "\\[[0-9]+\\]")))
                return true;
        }
        return false;
    }
    std::string Dump() const {
        std::string out;
        for (auto& l : capture->lines()) out += l.text + "\n";
        return out;
    }

    std::shared_ptr<FakeProductLine> pl = std::make_shared<FakeProductLine>();
    std::shared_ptr<RecordingConfig> config = std::make_shared<RecordingConfig>();
    std::unique_ptr<Journal::LogCapture> capture;
};

} // namespace FrontTest
