// One image through the establishment sequence: get version, select,
// verify, data header and data block in turns, done; and the break path.
#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"

namespace Download {

namespace {
// The pause before the disconnect; the port's input is flushed after it.
constexpr SharedDefs::Seconds kBreakPause{0.1};
} // namespace

// Builds fresh command, reply and transfer records on every call. The order is: version, then the
// version check (ROM framing only), select image, image id check, verify, data head and data block
// pairs until every byte is sent, and done. Any nonzero exchange result ends the sequence with
// that code.
int DLDManage::DLDEstablishProcess(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data,
                                   std::uint32_t imageId) {
    auto& log = Log();
    ProtocolCmd cmd(ModName, clock);
    ProtocolRsp rsp(ModName);
    ProtocolInfo info(ModName);
    cmd.Reset();
    rsp.Reset();
    info.Reset();
    ser.Drain();
    info.UpdateSize(static_cast<std::int64_t>(data.size()));

    // Sets up the next command on fresh records and runs its exchange; a
    // failure is dumped and ends the sequence.
    auto exchange = [&](std::uint8_t command) {
        cmd.Command = command;
        const int ret = MsgProcess(ser, cmd, rsp, info);
        if (ret != 0) DumpAll(ModName, ser, cmd, rsp, info);
        return ret;
    };
    auto next = [&] {
        cmd.Reset();
        rsp.Reset();
    };

    if (const int ret = exchange(GetVersionCmd)) return ret;
    // Only in ROM framing (ser.step 0) is the reported version checked by CompRomVerOrApLst.
    if (ser.step == 0)
        if (const int ret = CompRomVerOrApLst(info)) return ret;
    next();
    if (const int ret = exchange(SelImageCmd)) return ret;
    // CurImageId is kept from the select-image reply and must equal the id asked for.
    if (info.CurImageId != imageId) {
        log.logError(StrFormat("Info.CurImageId=0x%x invalid, required ImageId %x", info.CurImageId, imageId));
        return SharedDefs::UnknownImageError;
    }
    next();
    if (const int ret = exchange(VerifyImageCmd)) return ret;

    for (;;) {
        next();
        // The head carries the remaining count as four little-endian bytes. The first four bytes
        // of the reply become BufferLen, the granted block length.
        cmd.Lenth = 4;
        cmd.Data.emplace();
        SharedDefs::PutLe32(*cmd.Data, static_cast<std::uint32_t>(info.GetRemain()));
        if (const int ret = exchange(DataHeadCmd)) return ret;
        if (info.BufferLen == 0) {
            // A grant of nothing would repeat the same header for ever.
            log.logError("DataHeadCmd: granted block length 0");
            DumpAll(ModName, ser, cmd, rsp, info);
            return SharedDefs::RspDataLenErr;
        }
        next();
        // The grant is cut to what is left. For example, with 0x1000 bytes, CurLen 0xC00 and a
        // grant of 0x800, BufferLen becomes 0x400.
        if (info.CurLen + info.BufferLen > data.size())
            info.BufferLen = static_cast<std::uint32_t>(data.size() - info.CurLen);
        cmd.Lenth = info.BufferLen;
        const auto block = data.subspan(info.CurLen, cmd.Lenth);
        cmd.Data.emplace(block.begin(), block.end());
        if (Trace().TraceCmdFlag)
            log.log(StrFormat("DLDEstablishProcess:Sending data[0x%llx:0x%llx]",
                              static_cast<unsigned long long>(info.CurLen),
                              static_cast<unsigned long long>(info.CurLen + cmd.Lenth)));
        if (const int ret = exchange(DownloadDataCmd)) return ret;
        // CurLen advances by the bytes just sent, and the loop ends once it reaches the image
        // size. Otherwise UpdateRemain subtracts cmd.Lenth, so the next head reports the smaller
        // remainder.
        info.CurLen += info.BufferLen;
        if (info.CurLen >= data.size()) break;
        info.UpdateRemain(cmd);
    }
    next();
    return exchange(DoneCmd);
}

// Sends a disconnect after a break. It returns DownloadBreakError when the disconnect succeeds, so
// callers still see a break, and returns the exchange error when it fails.
int DLDManage::DLDEstablishExceptProcess(SharedDefs::SerialPort& ser) {
    ProtocolCmd cmd(ModName, clock);
    ProtocolRsp rsp(ModName);
    ProtocolInfo info(ModName);
    cmd.Reset();
    rsp.Reset();
    info.Reset();
    // Pauses, drops stale input and waits for pending output before sending.
    clock.SleepFor(kBreakPause);
    ser.FlushInput();
    ser.Drain();
    Log().log("DLDEstablishProcess:Sending disconnect for test start");
    cmd.Command = DisconnectCmd;
    if (const int ret = MsgProcess(ser, cmd, rsp, info)) {
        DumpAll(ModName, ser, cmd, rsp, info);
        return ret;
    }
    Log().log("DLDEstablishProcess:Sending disconnect for test end");
    return SharedDefs::DownloadBreakError;
}

} // namespace Download
