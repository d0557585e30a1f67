// Loader replies read from any bytes and checked against a command. The
// first input byte picks the command and the line's secure state; the rest
// is what the agent sends. Reception reads exactly the bytes the reply
// re-encodes to, and validation only answers with its own codes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "BufferPort.h"
#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCRsp.h"
#include "LoaderCalls/LpcConsts.h"
#include "QuietLogs.h"
#include "Require.h"
#include "SharedDefs/ErrorCodes.h"

using Fuzz::Require;
using namespace LoaderCalls;

namespace {

class Owner final : public LpcOwner {
public:
    explicit Owner(std::uint8_t mode) : mode(mode) {}
    const std::string& GetModName() const override { return name; }
    SharedDefs::Clock& GetClock() override { return clock; }
    int ChkSecDldCfgSup() override { return mode & 1; }
    int ChkSecDldLastNegoSuc() override { return 1; }
    int ChkLastNegoRspSecMd() override { return (mode >> 1) & 1; }
    std::uint8_t GetSecCIDV() override { return 0x12; }
    std::uint8_t GetSecNCIDV() override { return 0x34; }

private:
    std::uint8_t mode;
    std::string name = "fuzz";
    Fuzz::StillClock clock;
};

constexpr std::uint8_t kCommands[] = {LpcSysReset, LpcFlhBlkRead, LpcEFuseRead, LpcGetBurnStatus,
                                      LpcMemRead,  LpcEFuseBurn,  LpcSecDldCtxNego, LpcTransExtendCmd};

bool OneOf(int v, std::initializer_list<int> codes) {
    for (int c : codes)
        if (v == c) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    const std::span<const std::uint8_t> wire(data + 1, size - 1);

    Owner owner(pick >> 4);
    LPCCmd cmd(owner);
    cmd.Reset();
    cmd.SetCommand(kCommands[pick % std::size(kCommands)]);
    cmd.Sequence = (pick >> 3) & 1;
    Fuzz::BufferPort port(wire);
    LPCRsp rsp(owner);
    rsp.Reset();

    const int got = rsp.RecvRsp(port, cmd);
    Require(OneOf(got, {0, SharedDefs::UartReadWriteTimeOutErr, SharedDefs::CmdParaError}), "RecvRsp result");
    Require(rsp.readfixlen <= RspFixLen, "readfixlen at most the header");
    if (got != 0) {
        Require(!rsp.Data, "no data without a whole frame");
        return 0;
    }
    const SharedDefs::Bytes frame = rsp.RspBytes();
    Require(frame.size() == port.Consumed(), "the reply is exactly the bytes read");
    Require(std::equal(frame.begin(), frame.end(), wire.begin()), "the reply re-encodes to what came");

    const int verdict = rsp.CheckRsp(cmd);
    Require(OneOf(verdict, {0, NACK, SharedDefs::CrcCheckError, SharedDefs::CommandMissMatchErr,
                            SharedDefs::SequenceCheckError, SharedDefs::CommandIDError, SharedDefs::RspDataLenErr}),
            "CheckRsp result");
    if (verdict == 0 && cmd.Command != LpcSysReset) {
        Require(rsp.CheckCrc(cmd) == 1 && rsp.Command == cmd.Command && rsp.Sequence == cmd.Sequence &&
                    rsp.CID == cmd.CID && rsp.NCID == cmd.NCID && rsp.Status != NACK,
                "an accepted reply answers the command");
    }
    if (verdict != NACK) Require(rsp.NackErrorCode == 0, "a refusal code only with a refusal");
    return 0;
}
