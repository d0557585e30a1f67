#pragma once
// Test doubles of the tool-setup layer: a configuration service whose loads
// produce chosen records, a production line whose busy lines the test sets,
// a line search over a log capture, and a fixture that installs them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/ConfigService.h"
#include "setup/ToolState.h"
#include "FakeProductLine.h"
#include "TestSupport/Logging.h"
#include "SetupArgs/ConfChange.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/HostRecords.h"

namespace ToolSetupTest {

// A record as a successful load leaves it: image files, the storage layout
// and a digest. cp_sysskip 1 and no flash-specific lists: no CP system image.
inline void FillLoaded(SharedDefs::ParaArgs& a, const std::string& digest) {
    a.curdigest = digest;
    a.ag_biname = "ag.bin";
    a.bl_biname = "bl.bin";
    a.blburnaddr = 0x804000;
    a.sys_biname = "sys_" + digest + ".bin";
    a.sysburnaddr = 0x820000;
    a.cp_sysskip = 1;
    a.bl2burnaddr = 0x810000;
    a.opt_storage_list = "ap_flash";
    a.t_conf_diff = std::make_shared<SetupArgs::CfgDiffCls>(nullptr, nullptr);
}

class FakeConfig : public BurnCore::ConfigService {
public:
    // What the next load does; by default FillLoaded with `digest` and `loadRet`.
    std::function<int(SharedDefs::ParaArgs&)> onLoad;
    std::string digest = "D1";
    int loadRet = 0;
    SharedDefs::FlashLayoutValues layout; // what a load configures
    BurnCore::ConfDiffResult diff;
    bool diffThrows = false;
    std::vector<BurnCore::FlexSection> flex, pkgflx;
    std::string autoTerm;
    int loads = 0, diffs = 0;

    std::string topCfgFile = "/cfg/config.ini";

    std::string GetTopCfgFile() override { return topCfgFile; }
    int SetTopCfgFile(const std::optional<std::string>&) override { return 0; }
    int LoadParaToArgs(SharedDefs::ParaArgs& args, std::string& cfgRead) override {
        ++loads;
        cfgRead = args.cfgfile.empty() ? topCfgFile : args.cfgfile;
        if (onLoad) return onLoad(args);
        FillLoaded(args, digest);
        args.ap_flash_size = layout.ap_flash_size;
        args.cp_flash_size = layout.cp_flash_size;
        args.cp_flash_base_addr = layout.cp_flash_base_addr;
        return loadRet;
    }
    int PreLoadConstPara(const std::string&) override { return 0; }
    int RegenCfgFile(SharedDefs::ParaArgs&) override { return 0; }
    void ApplyFlashLayout(const SharedDefs::ParaArgs& args) override { SharedDefs::ConstUpdateFromCfg(args); }
    BurnCore::ConfDiffResult ConfDiffProc(const SharedDefs::ParaArgs&) override {
        ++diffs;
        if (diffThrows) throw std::runtime_error("diff failed");
        return diff;
    }
    void CopyConfigRecords(SharedDefs::ParaArgs&) override {}
    std::optional<std::string> AutoTerminateList(const SharedDefs::ParaArgs&) override { return autoTerm; }
    std::vector<BurnCore::FlexSection> FlexSections(const SharedDefs::ParaArgs&) override { return flex; }
    std::vector<BurnCore::FlexSection> PkgFlxSections(const SharedDefs::ParaArgs&) override { return pkgflx; }
};

using LineFakes::FakeProductLine;

inline bool Logged(const TestSupport::LogCapture& cap, const std::string& text) {
    for (const auto& l : cap.lines())
        if (l.text.size() >= text.size() && l.text.compare(l.text.size() - text.size(), text.size(), text) == 0)
            return true;
    return false;
}

// Puts the tool state back to start-up with the fakes installed.
class ToolStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto& st = BurnCore::ToolState::Instance();
        st.ResetForTests();
        st.SetConfigService(config);
        st.InstallProductLine(line);
        SharedDefs::ConstUpdateFromValues(SharedDefs::FlashLayoutValues{});
    }
    void TearDown() override {
        BurnCore::ToolState::Instance().ResetForTests();
        SharedDefs::ConstUpdateFromValues(SharedDefs::FlashLayoutValues{});
    }

    std::shared_ptr<FakeConfig> config = std::make_shared<FakeConfig>();
    std::shared_ptr<FakeProductLine> line = std::make_shared<FakeProductLine>();
    TestSupport::LogCapture cap;
};

} // namespace ToolSetupTest
