#pragma once
// Helpers of the configuration generation tests: a package step controller
// whose phase, step, mode and items a test sets and whose marks it reads
// back, and a scratch top configuration file with a loaded run-parameter tree.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoadTestSupport.h"
#include "SetupArgs/RegenCtl.h"
#include "SharedDefs/TransPara.h"
#include "regen/RegenArgs.h"

namespace regen_test {

using namespace cfgload_test;

class FakeCtl : public SetupArgs::RegenCtl {
public:
    int phase = 0; // 0 none, 1 product selection, 2 post-extract
    int64_t step = 0;
    int64_t mode = -1;
    int64_t rollHit = 0;
    int finishBits = 0;
    int64_t prSelFlag = -7, regenFlag = -7; // -7: never set
    int changed = 0;
    std::vector<std::pair<std::string, SetupArgs::RegenItems>> items;
    SetupArgs::BkupRestoreDict backups;

    int ChkPrSelGenCfgPhase() override { return phase == 1; }
    int ChkPostGenCfgPhase() override { return phase == 2; }
    void FinPrSelGenCfgPhase() override { finishBits |= 1; }
    void FinPostGenCfgPhase() override { finishBits |= 2; }
    int64_t GetCurStep() override { return step; }
    int64_t GetPostExtStepVal() override { return 4; }
    int64_t GetCargSyncMode() override { return mode; }
    int64_t GetDrMdRollCondHit() override { return rollHit; }
    std::function<void()> onUpdFlag; // runs when either update flag is set
    void SetPrSelCfgUpdFlag(int64_t v) override {
        prSelFlag = v;
        if (onUpdFlag) onUpdFlag();
    }
    void SetRegenCfgUpdFlag(int64_t v) override {
        regenFlag = v;
        if (onUpdFlag) onUpdFlag();
    }
    std::vector<std::string> GetCfgKeys() override {
        std::vector<std::string> out;
        for (const auto& [s, _] : items) out.push_back(s);
        return out;
    }
    std::optional<SetupArgs::RegenItems> GetSectionItems(const std::string& section) override {
        for (const auto& [s, v] : items)
            if (s == section) return v;
        return std::nullopt;
    }
    void SetCfgChged() override { changed = 1; }
    int GetCfgChgVal() override { return changed; }
    SetupArgs::BkupRestoreDict GetBkupRestoreDict() override { return backups; }

    // Appends an item as package control does (a repeated key keeps its place).
    void Item(const std::string& section, const std::string& key, const std::string& value) {
        for (auto& [s, v] : items) {
            if (s != section) continue;
            for (auto& kv : v)
                if (kv.first == key) {
                    kv.second = value;
                    return;
                }
            v.emplace_back(key, value);
            return;
        }
        items.push_back({section, {{key, value}}});
    }
};

// A scratch folder whose "config.ini" is the top configuration file, a
// parameter record with a run-parameter tree, and a controller.
class GenTest : public ::testing::Test {
protected:
    TempDir dir;
    ParaCapture lines;
    SharedDefs::ParaArgs args = Args();
    FakeCtl ctl;
    SetupArgs::RegenArgs a{args, &ctl};
    std::string cfg = dir.Path("config.ini");

    GenTest() {
        args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
        Para().setOn();
    }
    SharedDefs::TrAssoParaClass& Asso() { return args.tTransPara->GetAssoPara(); }
    // Writes the top configuration file and makes it the loaded one.
    void Top(const std::string& text) {
        WriteFile(cfg, text);
        if (SetupArgs::SetTopCfgFile(cfg) != 0) throw std::runtime_error("top cfg not set");
    }
    std::string TopText() const { return ReadString(cfg); }
    // The folder holds nothing but these names.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.Path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace regen_test
