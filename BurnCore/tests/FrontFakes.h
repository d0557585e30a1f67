#pragma once
// Fakes for the command front end's tests: the fake production line, a
// configuration service that records its calls, and a fixture that installs
// them with a loaded record of a given line count.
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

#include "setup/Startup.h"
#include "setup/ToolState.h"
#include "setup/ConfigServiceDefault.h"
#include "FakeProductLine.h"
#include "TestSupport/Logging.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"

namespace FrontTest {

using SharedDefs::ParaArgs;
using LineFakes::FakeLine;
using LineFakes::FakeProductLine;
using LineFakes::OpHook;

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
    int LoadParaToArgs(ParaArgs& args, std::string& cfgRead) override {
        Record("LoadParaToArgs " + args.cfgfile);
        cfgRead = args.cfgfile.empty() ? topCfgFile : args.cfgfile;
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
    void CopyConfigRecords(ParaArgs& args) override { inner->CopyConfigRecords(args); }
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
        TestSupport::ResetLogging(); // no console or file output from the start-up
        capture = std::make_unique<TestSupport::LogCapture>();
        BurnCore::ToolState::Instance().ResetForTests();
        BurnCore::ToolState::Instance().SetConfigService(config);
        BurnCore::ToolState::Instance().InstallProductLine(pl);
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
    std::vector<TestSupport::LogCapture::Line> LinesWith(const std::string& text) const {
        std::vector<TestSupport::LogCapture::Line> out;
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
    std::unique_ptr<TestSupport::LogCapture> capture;
};

} // namespace FrontTest
