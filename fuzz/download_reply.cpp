// Boot download reply reception and validation over arbitrary received
// bytes. The first byte picks the framing and the command answered, the
// second the command's sequence; the rest is what arrives on the port. A
// received frame must be exactly the bytes taken, an accepted one must fit
// the command, and the exchange keeps an answer's values without reading
// past its data.
#include "BufferPort.h"
#include "DownloadLine.h"
#include "QuietLogs.h"
#include "Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Download/DLDManage.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/ManualClock.h"

using Fuzz::Require;
using namespace Download;

namespace {

constexpr std::uint8_t kCommands[] = {GetVersionCmd, SelImageCmd,   VerifyImageCmd, DataHeadCmd,   DownloadDataCmd,
                                      DoneCmd,       DisconnectCmd, DldAssMemAddrCmd, DldWriteMemCmd, DldReadMemCmd};

void CheckAccepted(const ProtocolRsp& rsp, const ProtocolCmd& cmd) {
    Require(rsp.Command == cmd.Command, "accepted answer to another command");
    Require(rsp.Lenth <= MaxRspDataLen, "accepted answer longer than 12");
    Require(rsp.CID == CIDV && rsp.NCID == NCIDV, "accepted answer with foreign ids");
    if (cmd.Command == GetVersionCmd) Require(rsp.Lenth == 12, "version answer not 12 bytes");
    if (cmd.Command == SelImageCmd) Require(rsp.Lenth == 4, "select answer not 4 bytes");
    if (cmd.Command == DataHeadCmd || cmd.Command == DldReadMemCmd) Require(rsp.Lenth >= 4, "short grant accepted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    if (size < 2) return 0;
    const bool agent = data[0] & 0x80;
    const std::uint8_t command = kCommands[(data[0] & 0x7F) % std::size(kCommands)];
    const std::span<const std::uint8_t> wire(data + 2, size - 2);

    Fuzz::BufferPort port(wire);
    port.step = agent ? 1 : 0;
    ProtocolCmd cmd("fuzz");
    cmd.Reset();
    cmd.Command = command;
    cmd.Sequence = data[1];
    ProtocolRsp rsp("fuzz");
    rsp.Reset();
    const int got = rsp.RecvRsp(port, cmd);
    Require(rsp.readfixlen <= RspFixLen, "fixed part longer than 6");
    if (got == 0) {
        const auto frame = rsp.RspBytes();
        Require(rsp.Data && rsp.Data->size() == rsp.Lenth, "data not as announced");
        Require(frame.size() == port.Consumed() && std::equal(frame.begin(), frame.end(), wire.begin()),
                "frame differs from the bytes taken");
        const int check = rsp.CheckRsp(cmd);
        if (check == 0) CheckAccepted(rsp, cmd);
        if (check == NACK) Require(rsp.Status == NACK, "refusal without NACK status");
    } else {
        Require(got == SharedDefs::UartReadWriteTimeOutErr || got == SharedDefs::DownloadBreakError,
                "reception failed with an unexpected code");
    }

    // The whole exchange over the same bytes: retries take further frames.
    TestSupport::ManualClock clock;
    Fuzz::BufferPort again(wire);
    again.step = port.step;
    Fuzz::DownloadLine line;
    DLDManage mgr(line, clock);
    ProtocolInfo info("fuzz");
    info.Reset();
    cmd.Reset();
    cmd.Command = command;
    if (command == DownloadDataCmd) {
        cmd.Data = std::vector<std::uint8_t>{0};
        cmd.Lenth = 1;
        info.CurDownCmdSequence = data[1];
    }
    rsp.Reset();
    const int ret = mgr.MsgProcess(again, cmd, rsp, info);
    // A done may be answered in the loader's identity (agent framing).
    const bool loaderDone = agent && command == DoneCmd && rsp.CID == LPCCIDV;
    if (ret == 0 && !loaderDone) CheckAccepted(rsp, cmd);
    return 0;
}
