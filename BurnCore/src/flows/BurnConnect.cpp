#include "BurnConnect.h"

#include <cerrno>

#include "front/FailureNote.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

std::int64_t ForbidBurnImgBl1(const ParaArgs& args) {
    return args.tTransPara ? args.tTransPara->GetAssoPara().GetForbidBurnImgBl1() : args.forbid_burn_imgbl1;
}

std::string PortName(const ParaArgs& args) { return args.ser ? args.ser->GetPortName() : std::string(); }

int MakeLinePort(FlowLine& line, ParaArgs& args) {
    if (line.PrepLineSer(args)) return 0;
    line.Log().logError(StrFormat("Burn Failed(0x%x)", SharedDefs::LineNoNumError));
    return SharedDefs::LineNoNumError;
}

int FailureErrno(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SharedDefs::SerialPortError& e) {
        return e.SysErrno();
    } catch (...) {
        return 0;
    }
}

bool DeviceLostErrno(int err) { return err == ENODEV || err == ENXIO || err == EIO; }

bool DeviceLossClose(FlowLine& line, ParaArgs& args, int sysErr, bool extraOk) {
    const std::string name = PortName(args);
    if (name.empty() || !line.PortPresent(name)) return false;
    if (DeviceLostErrno(sysErr) || !extraOk) return false;
    line.CloseSer(args);
    return true;
}

int EndLine(FlowLine& line, const ParaArgs& args, const char* cmd, const char* step, int code) {
    if (code == 0) return 0;
    const std::string& text = SharedDefs::GetErrorInfo(code);
    std::string note = StrFormat("%s failed: line %lld, port %s, step %s, ret=0x%x%s%s%s", cmd,
                                 static_cast<long long>(args.LineId), args.port.c_str(), step, code,
                                 text.empty() ? "" : " (", text.c_str(), text.empty() ? "" : ")");
    line.Log().logError(note);
    SetFailureNote(std::move(note));
    return code;
}

} // namespace BurnCore::Flows
