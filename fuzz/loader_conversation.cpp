// Loader operations against an agent whose every byte comes from the input:
// the sync, a memory read in pieces, the flash UUID, the eFuse read, the
// secure download negotiation, the run-time control and the burn status,
// each with its retries on a manual clock, so pauses and timeouts cost
// nothing.
//
// Byte 0 picks the operation (low three bits) and the line's secure state
// (bits 4-6: configured, last negotiation good, secure mode); byte 1 the
// memory read's length and the run-time control's parts. The rest is what
// the agent sends, read in order.
//
// A memory read that says OK leaves a file of exactly the length asked for;
// an identity or eFuse read that says OK leaves its file; a negotiation
// records its outcome on the line.
#include "BufferPort.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "HostMsgs/RunTmCtl.h"
#include "LoaderCalls/LPCManage.h"
#include "LoaderCalls/LpcLineParent.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/ManualClock.h"

using Fuzz::Require;

namespace {

class Line final : public LoaderCalls::LpcLineParent {
public:
    explicit Line(std::uint8_t secure) : secure(secure) {}
    const std::string& GetModName() const override { return name; }
    int ChkSecDldCfgSup() override { return secure & 1; }
    int ChkSecDldLastNegoSuc() override { return (secure >> 1) & 1; }
    int ChkLastNegoRspSecMd() override { return (secure >> 2) & 1; }
    std::uint8_t GetLPCSecCIDV() override { return 0x5A; }
    std::uint8_t GetLPCSecNCIDV() override { return 0xA5; }

private:
    std::string name = "fuzz";
    std::uint8_t secure;
};

// The line's secure download context: a fixed signature, and the outcome of
// the negotiation as the manager reports it.
class SecureContext final : public LoaderCalls::SecDldCtxLink {
public:
    SharedDefs::Bytes GetSignBytes() override { return SharedDefs::Bytes(64, 0x3C); }
    std::uint16_t GetMapSecLpcCId() override { return 0xA55A; }
    std::int64_t GetBLImgDevelopUpgFlag() override { return 0; }
    std::int64_t ChkSecNegoForceCrTest() override { return 0; }
    void SetSecDldLastNegoSuc() override { outcome = "good"; }
    void SetSecDldLastNegoFail() override { outcome = "failed"; }
    void SetLastNegoRspSecMd(int) override {}

    std::string outcome;
};

std::uintmax_t SizeOf(const std::string& name) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(name, ec);
    return ec ? 0 : n;
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// Read-back files are named relative to the working folder: a run works in
// the scratch folder and leaves the fuzzer's own folder as it found it.
class InScratch {
public:
    InScratch() : back(std::filesystem::current_path()) { std::filesystem::current_path(Fuzz::ScratchDir::Path()); }
    ~InScratch() { std::filesystem::current_path(back); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::filesystem::path back;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const InScratch scratch;
    TestSupport::ManualClock clock;
    auto port = std::make_shared<Fuzz::BufferPort>(std::span<const std::uint8_t>(data + 2, size - 2), &clock);
    Line line(data[0] >> 4);
    LoaderCalls::LPCManage mgr(line, clock);
    SharedDefs::ParaArgs args;
    args.ser = port;
    args.LineId = 0;

    switch (data[0] & 7) {
    case 0: mgr.LPCSyncProcessHandler(*port); break;
    case 1: {
        args.memaddr = 0x20000;
        args.memlen = 1 + data[1] * 4u;
        args.memrbf = "mem.bin";
        std::filesystem::remove(args.memrbf);
        if (mgr.LPCMemRd(args) == 0) Require(SizeOf("mem.bin") == static_cast<std::uintmax_t>(*args.memlen),
                    "a read that says OK has every byte");
        break;
    }
    case 2:
        args.uuidrbf = "uuid.bin";
        std::filesystem::remove(args.uuidrbf);
        if (mgr.LPCReadUUID(args) == 0) Require(SizeOf("uuid.bin") > 0, "an identity read that says OK has its bytes");
        break;
    case 3:
        args.efuserbf = "efuse.bin";
        std::filesystem::remove("line0_efuse.bin");
        if (mgr.LPCEFuseRead(args) == 0) Require(Exists("line0_efuse.bin"), "an eFuse read that says OK has its file");
        break;
    case 4: {
        SecureContext ctx;
        const int ret = mgr.LPCSecDldCtxNegoCall(args, ctx);
        if (ret == 0) Require(ctx.outcome == "good", "a negotiation that says OK is recorded as good");
        if (ret == SharedDefs::SECDldCtxNegoNotSucError)
            Require(ctx.outcome == "failed", "a refused negotiation is recorded as failed");
        break;
    }
    case 5: {
        HostMsgs::PrRunTmCtlParaCls para;
        para.SetRunTmCtlEn(1);
        para.SetChipCtlParaEn(data[1] & 1);
        para.SetBoardCtlParaEn((data[1] >> 1) & 1);
        mgr.LPCETCRunTmCfg(args, para);
        break;
    }
    default: mgr.LPCGetBurnStat(args); break;
    }
    return 0;
}
