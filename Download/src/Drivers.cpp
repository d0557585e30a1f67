// The download drivers: one transaction (sync, remap, establishment) or the
// sync alone, each step under a guard that turns a user break into the
// break path and any other fault into LineExceptError.
#include <memory>

#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Journal/ExceptionHook.h"
#include "SharedDefs/UserBreak.h"
#include "SharedDefs/ErrorCodes.h"

namespace Download {

namespace {

// The outcome of one guarded step: ret is the step's own return when it finished, brk is set when
// a UserBreak ended it, and fault holds any other exception. At most one of brk and fault is set.
struct StepEnd {
    int ret = 0;
    bool brk = false;
    std::exception_ptr fault;
};

// Runs the step and turns its three ways out into a StepEnd, so the drivers test fields instead of
// nesting try blocks. UserBreak is caught before the catch-all, so a break never lands in fault.
template <typename Step>
StepEnd Guarded(Step&& step) {
    try {
        return {step(), false, nullptr};
    } catch (const SharedDefs::UserBreak&) {
        return {0, true, nullptr};
    } catch (...) {
        return {0, false, std::current_exception()};
    }
}

// The port layer's error number of a fault, 0 when it carries none.
int SysErrorOf(const std::exception_ptr& fault) {
    // Rethrows the stored exception only to look at its type: a SerialPortError gives its
    // SysErrno, anything else 0. Callers pass it only once end.fault is set.
    try {
        std::rethrow_exception(fault);
    } catch (const SharedDefs::SerialPortError& e) {
        return e.SysErrno();
    } catch (...) {
        return 0;
    }
}

} // namespace

// Maps every fault to LineExceptError, whatever the exception. It logs the step line, optionally
// the same line with the port error number, then the exception's description, and records that
// number as the last error.
int DLDManage::StepFault(const std::exception_ptr& fault, const char* line, bool showCode) {
    const int code = SysErrorOf(fault);
    Log().logError(line);
    if (showCode) Log().logError(std::string(line) + StrFormat(" win32.GetLastError() %d", code));
    Log().logError(Journal::DescribeException(fault));
    SetLastError(code);
    return SharedDefs::LineExceptError;
}

// Sends the disconnect after a break in the middle of a transaction. A second break during it
// returns DownloadBreakError at once, a fault returns LineExceptError, and otherwise the
// disconnect's own result is passed on.
int DLDManage::BreakPath(SharedDefs::SerialPort& ser) {
    const StepEnd end = Guarded([&] { return DLDEstablishExceptProcess(ser); });
    if (end.brk) return SharedDefs::DownloadBreakError;
    if (end.fault) return StepFault(end.fault, "Download->DLDEstablishExceptProcess except");
    return end.ret;
}

// Zeroing ser.step makes the idle sync use ROM framing and the ROM word. A break here returns
// DownloadBreakError directly, with no disconnect sent.
int DLDManage::DetectTrySync(SharedDefs::SerialPort& ser) {
    ser.step = 0;
    const StepEnd end = Guarded([&] { return DLDIdleProcess(ser); });
    if (end.brk) {
        Log().logError("Download->DetectSync DownloadBreak");
        return SharedDefs::DownloadBreakError;
    }
    if (end.fault) return StepFault(end.fault, "Download->DetectSync except");
    if (end.ret != 0) Log().logError("Download->DetectSync failed");
    return end.ret;
}

// Runs sync, remap and establishment in that order. A nonzero return from any step stops the
// sequence and is returned unchanged. A break during sync returns DownloadBreakError, while a
// break during remap or establishment goes through BreakPath. Only the sync's fault asks StepFault
// for the line with the error number.
int DLDManage::Download(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data, std::uint32_t imageId) {
    auto& log = Log();
    StepEnd end = Guarded([&] { return DLDIdleProcess(ser); });
    if (end.brk) {
        log.logError(StrFormat("Download->DLDIdleProcess DownloadBreak, ImageId=0x%x", imageId));
        return SharedDefs::DownloadBreakError;
    }
    if (end.fault)
        return StepFault(end.fault, "Download->DLDIdleProcess except", true);
    if (end.ret != 0) {
        log.logError(StrFormat("Download->DLDIdleProcess failed, ImageId=0x%x, ret=0x%x", imageId, end.ret));
        return end.ret;
    }

    end = Guarded([&] { return DLDEstRemapProcess(ser); });
    if (end.brk) {
        // A remap break is logged at normal level, with ret shown as 0, before the disconnect is
        // sent.
        log.log(StrFormat("Download->DLDEstRemapProcess break, ImageId=0x%x, ret=0x%x", imageId, 0));
        return BreakPath(ser);
    }
    if (end.fault) return StepFault(end.fault, "Download->DLDEstRemapProcess except");
    if (end.ret != 0) {
        log.logError(StrFormat("Download->DLDEstRemapProcess failed, ImageId=0x%x, ret=0x%x", imageId, end.ret));
        return end.ret;
    }

    end = Guarded([&] { return DLDEstablishProcess(ser, data, imageId); });
    if (end.brk) return BreakPath(ser);
    if (end.fault) return StepFault(end.fault, "Download->DLDEstablishProcsss except");
    if (end.ret != 0)
        log.logError(StrFormat("Download->DLDEstablishProcsss failed, ImageId=0x%x, ret=0x%x", imageId, end.ret));
    return end.ret;
}

// Like Download, but it starts at remap and skips the preamble sync. The start and end lines
// bracket establishment whether it succeeds or fails.
int DLDManage::DownloadVagueEst(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data,
                                std::uint32_t imageId) {
    auto& log = Log();
    StepEnd end = Guarded([&] { return DLDEstRemapProcess(ser); });
    if (end.brk) {
        log.log(StrFormat("Download->DLDVagueEstRemap break, ImageId=0x%x", imageId));
        return BreakPath(ser);
    }
    if (end.fault) return StepFault(end.fault, "Download->DLDVagueEstRemap except");
    if (end.ret != 0) {
        log.logError(StrFormat("Download->DLDVagueEstRemap failed, ImageId=0x%x, ret=0x%x", imageId, end.ret));
        return end.ret;
    }

    log.log("Download->DownloadVagueEst start");
    end = Guarded([&] { return DLDEstablishProcess(ser, data, imageId); });
    if (end.brk) return BreakPath(ser);
    if (end.fault) return StepFault(end.fault, "Download->DownloadVagueEst except");
    if (end.ret != 0)
        log.logError(StrFormat("Download->DownloadVagueEst failed, ImageId=0x%x, ret=0x%x", imageId, end.ret));
    log.log("Download->DownloadVagueEst end");
    return end.ret;
}

} // namespace Download
