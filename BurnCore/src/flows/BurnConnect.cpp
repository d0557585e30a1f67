#include "BurnConnect.h"

#include <cerrno>

#include "front/CallFrame.h"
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
    // The port the copy carries is no port of this line: the closing line names none.
    args.port.clear();
    line.Log().logError(StrFormat("Burn Failed(0x%x)", SharedDefs::LineNoNumError));
    return SharedDefs::LineNoNumError;
}

namespace {

// The errno a thrown port failure carried (EIO for a hang-up), else 0.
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

// Closes the port when the device is still present, sysErr does not say it
// is gone and extraOk holds; true when it closed.
bool CloseIfPresent(FlowLine& line, ParaArgs& args, int sysErr, bool extraOk) {
    const std::string name = PortName(args);
    if (name.empty() || !line.PortPresent(name)) return false;
    if (DeviceLostErrno(sysErr) || !extraOk) return false;
    line.CloseSer(args);
    return true;
}

} // namespace

int DeviceLoss(FlowLine& line, ParaArgs& args, int ret, std::exception_ptr failure, const DeviceLossTexts& texts) {
    // The burn has failed before the port is closed: a stop the close meets
    // comes after the failure.
    FailureDecided();
    const auto& log = line.Log();
    if (failure) {
        const int sysErr = FailureErrno(failure);
        PrintFailure(failure);
        log.logError(StrFormat(texts.exceptLastErr, sysErr));
        const bool closed = CloseIfPresent(line, args, sysErr, true);
        log.log(StrFormat(closed ? texts.exceptClosed : texts.exceptNotClosed, PortName(args).c_str()));
        return SharedDefs::LineExceptError;
    }
    log.logError(StrFormat("Burn Failed(0x%x)", ret));
    const int sysErr = line.GetDldMgrLastErr();
    if (texts.failLastErr) log.log(StrFormat(texts.failLastErr, sysErr));
    const bool closed = CloseIfPresent(line, args, sysErr, ret != SharedDefs::LineExceptError || sysErr == 0);
    log.log(StrFormat(closed ? texts.failClosed : texts.failNotClosed, PortName(args).c_str()));
    return ret;
}

int EndLine(FlowLine&, const ParaArgs& args, const char* cmd, const char* step, int code) {
    if (code == 0) return 0;
    FailureDecided();
    // A raw device value the command answers under a named code shows both.
    SetFailureNote(ClosingLine({cmd, args.LineId, args.port, step, code, CommandResult(code)}));
    return code;
}

} // namespace BurnCore::Flows
