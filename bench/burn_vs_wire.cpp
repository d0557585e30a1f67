// Burn time of one system image on the paced simulated board against the
// time its protocol needs: every byte moved in both directions at 10 bits a
// byte at the rate the port ran at when it moved, plus the prescribed pause
// of 0.15 s after each 64 KiB body piece. Prints both and their ratio
// (protocol-bound over measured; 1.0 is a burn that wastes nothing).
//
// Usage: bench_burn [body MiB] [agent baud] [grant]
//   default 4 MiB at 1500000 baud; grant: the block length the board grants
//   each data header (its default 4096)
// The line connects first (the board starts with its agent running); the
// figure is the image's burn on the connected line: trigger, pre-sync,
// transfer and burn status query.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "setup/ArgCopies.h"
#include "setup/ParaLoadFront.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/PortBases.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"
#include "flows/Flows.h"
#include "line/FlashOperation.h"
#include "TestSupport/ProductFile.h"

using namespace BurnCore;
using SharedDefs::Seconds;

namespace {

// Forwards to a real port and adds up each transfer's time on the wire at
// the rate the port runs at.
class WireTimedPort final : public TestSupport::ForwardingPort {
public:
    WireTimedPort(std::unique_ptr<SharedDefs::SerialPort> p, double& wireSeconds, std::uint64_t& bytes)
        : port(std::move(p)), wire(wireSeconds), count(bytes) {}

    std::vector<std::uint8_t> Read(std::size_t n) override {
        auto got = port->Read(n);
        Add(got.size());
        return got;
    }
    std::size_t Write(std::span<const std::uint8_t> data) override {
        const std::size_t n = port->Write(data);
        Add(n);
        return n;
    }

private:
    SharedDefs::SerialPort& Target() const override { return *port; }
    void Add(std::size_t n) {
        count += n;
        wire += static_cast<double>(n) * 10.0 / port->GetBaudRate();
    }
    std::unique_ptr<SharedDefs::SerialPort> port;
    double& wire;
    std::uint64_t& count;
};

class BenchLine : public FlashOperation {
public:
    explicit BenchLine(LineEnv env) : FlashOperation(Registered("Thread0"), std::move(env)) {}
    static std::string Registered(std::string name) {
        Journal::LogMgr::Instance().AddMod(name);
        return name;
    }
    void ImageLock() override { ToolState::Instance().ImgLock().lock(); }
    void ImageUnLock() override { ToolState::Instance().ImgLock().unlock(); }
    void LineOpSnap(const std::string&) override {}
    std::int64_t GetDetectPara() override { return 0; }
    std::int64_t GetLineId() const override { return 0; }
};

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const long agbaud = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1500000;
    TestSupport::TempDir dir;
    std::vector<std::uint8_t> body(mib << 20);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    dir.Write("system.bin", body);
    dir.Write("agentboot.bin", std::string(2048, 'a'));
    TestSupport::EnsureProductManagerFile();

    std::vector<std::string> boardOptions{"--pace", "--start", "agent", "--ap-window", "0x800000:0x1000000"};
    if (argc > 3) boardOptions.insert(boardOptions.end(), {"--grant", argv[3]});
    TestSupport::SimBoardProcess board(boardOptions);
    const std::string cfg = dir.Write(
        "config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() + "\nagbaud = " + std::to_string(agbaud) +
                          "\n[agentboot]\nagpath = agentboot.bin\ntool_basedir = 0\n"
                          "[system]\nsyspath = system.bin\nburnaddr = 0x800000\n"
                          "[control]\ndetect = 0\nexternreset = dummy\n[storage_cfg]\nopt_storage_list = ap_flash\n"
                          "ap_flash_spec_images = cp_system\n[cp_system]\ncp_sysloadskip = 1\n");
    if (SetTopCfgFile(cfg) != 0) return 1;
    auto loaded = std::make_shared<SharedDefs::ParaArgs>();
    loaded->tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    loaded->tLdCallPara->SetInterEmptyAssPara();
    if (const int ret = LoadParaToArgs(loaded)) {
        std::fprintf(stderr, "configuration load failed: 0x%x\n", ret);
        return 1;
    }

    double wire = 0;
    std::uint64_t bytes = 0;
    LineEnv env;
    env.factory = [&](const std::string& name, int baud, Seconds timeout, SharedDefs::Clock& clock) {
        return std::make_unique<WireTimedPort>(SharedDefs::MakeSerialPort(name, baud, timeout, clock), wire, bytes);
    };
    BenchLine line(env);
    auto args = GetCopyFromPLArgs().args;
    args->imgtype = "system";
    args->skipconnect = 1;

    if (const int ret = line.TryConnect(*args)) {
        std::fprintf(stderr, "connect failed: 0x%x\n", ret);
        return 1;
    }
    wire = 0;
    bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    const int ret = Flows::DownloadBurnOne(line, *args);
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    board.Stop();
    if (ret != 0) {
        std::fprintf(stderr, "burn failed: 0x%x\n", ret);
        return 1;
    }
    const std::size_t pieces = (body.size() + 0xFFFF) / 0x10000;
    const double bound = wire + 0.15 * static_cast<double>(pieces);
    std::printf("system image %zu MiB at %ld baud: %llu bytes on the wire (%.3f s), %zu pieces (%.2f s pauses)\n",
                mib, agbaud, static_cast<unsigned long long>(bytes), wire, pieces, 0.15 * pieces);
    std::printf("measured %.3f s, protocol-bound %.3f s, ratio %.3f\n", measured, bound, bound / measured);
    return 0;
}
