// The download address remap: handed to the boot ROM once per agent download.
#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"

namespace Download {

int DLDManage::DLDEstRemapProcess(SharedDefs::SerialPort& ser) {
    if (ser.step != 0 || DldRemapFlag == 0 || GetDLDRemapStat() != 0) return 0;
    // Marked before sending, so a failed remap is not tried again within
    // the same agent download.
    SetDLDRemapStat(1);
    auto& log = Log();
    log.log(StrFormat("DLDEstRemapProcess:DldRemapAddr 0x%08x", DldRemapAddr));

    ProtocolCmd cmd(ModName, clock);
    ProtocolRsp rsp(ModName);
    ProtocolInfo info(ModName);
    cmd.Reset();
    rsp.Reset();
    info.Reset();
    log.log("DLDEstRemapProcess:DldAssMemAddrCmd 0 ");
    ser.Drain();

    struct Step {
        std::uint8_t command;
        std::uint32_t value;
    };
    for (const Step& step : {Step{DldAssMemAddrCmd, 0}, Step{DldWriteMemCmd, DldRemapAddr}}) {
        if (step.command == DldWriteMemCmd) {
            cmd.Reset();
            rsp.Reset();
            log.log(StrFormat("DLDEstRemapProcess:DldWriteMemCmd  addr:% d val:%u ", 0, DldRemapAddr));
        }
        cmd.Command = step.command;
        cmd.Lenth = 4;
        cmd.Data.emplace();
        SharedDefs::PutLe32(*cmd.Data, step.value);
        if (const int ret = MsgProcess(ser, cmd, rsp, info); ret != 0) {
            DumpAll(ModName, ser, cmd, rsp, info);
            return ret;
        }
    }
    return 0;
}

} // namespace Download
