#pragma once
// A line for tests: a FlashOperation whose port objects come from a factory
// the test controls (scripted fake ports on a manual clock, or real ports to
// the simulated board), with a parameter record for one configured line.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Journal/LogMgr.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ParaArgs.h"
#include "LineFakePorts.h"
#include "line/FlashOperation.h"

namespace LineTest {

inline constexpr char kLineName[] = "Thread0";

// A line class as the production line makes one: its hooks count their
// calls and take a lock of the test's.
class TestLine : public BurnCore::FlashOperation {
public:
    explicit TestLine(BurnCore::LineEnv env, std::int64_t detect = 0)
        : FlashOperation(Registered(kLineName), std::move(env)), detect(detect) {}

    void ImageLock() override {
        imageLock.lock();
        ++locks;
    }
    void ImageUnLock() override { imageLock.unlock(); }
    std::int64_t GetDetectPara() override { return detect; }

    std::int64_t detect;
    std::mutex imageLock;
    int locks = 0;

private:
    static std::string Registered(const std::string& name) {
        Journal::LogMgr::Instance().AddMod(name);
        return name;
    }
};

// The line's environment over fake ports, with the configuration file path
// that the external reset command is handed.
inline BurnCore::LineEnv EnvWithCfg(BurnCoreTest::FakePorts& fakes, std::string topCfg) {
    BurnCore::LineEnv env = fakes.Env();
    env.topCfgFile = [topCfg] { return topCfg; };
    return env;
}

// The port the line made last.
inline TestSupport::ScriptedPort& LastMade(BurnCoreTest::FakePorts& fakes) {
    return fakes.Made(fakes.MadeCount() - 1);
}

// A parameter record with one configured line on port.
inline SharedDefs::ParaArgs OneLineArgs(const std::string& port) {
    SharedDefs::ParaArgs args;
    args.lineconfig = std::make_shared<SetupArgs::LineConfig>();
    auto line = std::make_shared<SetupArgs::LinePara>();
    line->port = port;
    line->valid = 1;
    line->idx = 0;
    args.lineconfig->AddLine(line);
    args.LineId = 0;
    args.msg_waittime = 1;
    return args;
}

} // namespace LineTest
