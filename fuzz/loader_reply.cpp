// Loader replies read from any bytes and checked against a command. The
// first input byte picks the command, the sequence, the line's secure state
// and (bit 6) whether the rest is made a whole reply with a good CRC-32, so
// that the checks behind the CRC are reached; else the rest is what the
// agent sends. Reception reads exactly the bytes the reply
// re-encodes to, takes every reply made whole without waiting for more, and
// validation only answers with its own codes. A read takes a reply of
// exactly what it asked: a block read (0x24) one whole block behind the
// marker 0xFA, whatever the accepting status (a refusal is read by its
// length byte), a memory read its own length, an eFuse read one image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "BufferPort.h"
#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCRsp.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "QuietLogs.h"
#include "Require.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"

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

// The memory read's request asks for this many bytes.
constexpr std::size_t kAsked = 0x40;

// The request's payload: a memory read cell or one block of the AP flash.
SharedDefs::Bytes Cell(std::uint8_t command) {
    if (command == LpcMemRead) {
        LPCMemRdCell cell;
        cell.Assign(0xFF000000, kAsked);
        return cell.to_bytes();
    }
    if (command == LpcFlhBlkRead) {
        LPCFlhBlkRdCell cell;
        cell.SetOptStorage(0xE0);
        cell.Assign(0x10000);
        return cell.to_bytes();
    }
    return {};
}

// The input made a whole reply to command: its six header bytes, as many
// data bytes as the length byte says (a whole block behind 0xFA for a block
// read that is no refusal), zeros past the input's end, then the CRC-32.
SharedDefs::Bytes Whole(std::span<const std::uint8_t> in, std::uint8_t command) {
    SharedDefs::Bytes frame(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(in.size(), 6)));
    frame.resize(6, 0);
    const bool block = command == LpcFlhBlkRead && frame[5] == FlhBlkRdRspFakeLen && frame[4] != NACK;
    const std::size_t len = block ? MaxRspFlhBlkRdDataLen : frame[5];
    for (std::size_t i = 6; i < 6 + len; ++i) frame.push_back(i < in.size() ? in[i] : 0);
    SharedDefs::PutLe32(frame, SharedDefs::crc32(frame));
    return frame;
}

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
    const std::uint8_t command = kCommands[pick % std::size(kCommands)];
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    const SharedDefs::Bytes made = (pick & 0x40) ? Whole(input, command) : SharedDefs::Bytes();
    const std::span<const std::uint8_t> wire = (pick & 0x40) ? std::span<const std::uint8_t>(made) : input;

    Owner owner((pick >> 4) & 3);
    LPCCmd cmd(owner);
    cmd.Reset();
    cmd.SetCommand(command);
    cmd.Sequence = (pick >> 3) & 1;
    if (SharedDefs::Bytes cell = Cell(cmd.Command); !cell.empty()) {
        cmd.Lenth = cell.size();
        cmd.Data = std::move(cell);
    }
    Fuzz::BufferPort port(wire);
    LPCRsp rsp(owner);
    rsp.Reset();

    const int got = rsp.RecvRsp(port, cmd);
    Require(OneOf(got, {0, SharedDefs::UartReadWriteTimeOutErr, SharedDefs::CmdParaError}), "RecvRsp result");
    Require(rsp.readfixlen <= RspFixLen, "readfixlen at most the header");
    if (pick & 0x40)
        Require(got != SharedDefs::UartReadWriteTimeOutErr, "a whole reply is read without waiting for more");
    if (got != 0) {
        Require(!rsp.Data, "no data without a whole frame");
        return 0;
    }
    if (cmd.Command == LpcFlhBlkRead && rsp.Status != NACK) {
        if (rsp.Status == 0) Require(rsp.Lenth == FlhBlkRdRspFakeLen, "a block read acknowledgement says 0xFA");
        if (rsp.Lenth == FlhBlkRdRspFakeLen)
            Require(rsp.Data->size() == MaxRspFlhBlkRdDataLen, "a block read reply saying 0xFA carries a whole block");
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
    if (verdict != 0) return 0;
    const int length = rsp.CheckReadLen(cmd);
    Require(OneOf(length, {0, SharedDefs::RspDataLenErr}), "CheckReadLen result");
    const std::size_t carried = rsp.Data->size();
    if (cmd.Command == LpcFlhBlkRead)
        Require((length == 0) == (carried == MaxRspFlhBlkRdDataLen), "a block read takes 65,536 bytes and nothing else");
    else if (cmd.Command == LpcMemRead)
        Require((length == 0) == (carried == kAsked), "a memory read takes the length it asked and nothing else");
    else if (cmd.Command == LpcEFuseRead)
        Require((length == 0) == (carried == OtpAccess::EFuseReadRspCellLen), "an eFuse read takes one whole image");
    else
        Require(length == 0, "only a read's reply has a length to carry");
    return 0;
}
