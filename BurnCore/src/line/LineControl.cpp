// The serial line control: pins through the logic options, the port's open
// and close with their trace, the ROM USB port mark and the board status.
#include "line/LineControl.h"

#include <cerrno>
#include <filesystem>

#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "front/FailureNote.h"
#include "line/FlashOperation.h"
#include "line/RomVCom.h"
#include "line/SerTrace.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// The environment is copied here, so the clock, port factory and sysfs path are fixed for the life
// of the control.
LineControl::LineControl(const FlashOperation& parent) : ModName(parent.ModName), env(parent.Env()) {}

// The module log is looked up on every call, not kept.
Journal::CModLog& LineControl::Log() const { return Journal::LogMgr::Instance().ModLog(ModName); }

// The object is made with an empty name, and msg_waittime becomes seconds as a double. Handing it
// the command's hold lets a later open of the held name go through that hold.
std::shared_ptr<SharedDefs::SerialPort> LineControl::NewSer(const SharedDefs::ParaArgs& args, std::int64_t baud) const {
    std::shared_ptr<SharedDefs::SerialPort> ser =
        env.factory("", static_cast<int>(baud), SharedDefs::Seconds(static_cast<double>(args.msg_waittime)),
                    *env.clock);
    if (args.ser_hold) ser->UseHold(args.ser_hold);
    return ser;
}

namespace {

// What a person at the line can do about a port that could not be taken, by
// the system's answer; "" where the code's own hint fits as well.
const char* OpenFailureHint(int sysErrno) {
    // The errno values are grouped by what the person at the line can do; any other errno gets "",
    // so no cause is set.
    switch (sysErrno) {
    case EBUSY:
        return "another run or program holds the port: wait for it to end, or name another port (`BurnCore "
               "list_com` shows which are busy)";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "the port is not there: check its name against `BurnCore list_com`, and the cable";
    case EACCES:
    case EPERM:
        return "you may not use the port: join the group dialout (sudo usermod -aG dialout $USER, then log in "
               "again)";
    case ENOTTY:
        return "name a serial port: this one is no terminal device";
    default:
        return "";
    }
}

} // namespace

// The stored exception is rethrown only to learn its type. Only a SerialPortError whose errno has
// a hint sets a failure cause; any other fault is just logged. The result is ComOpenFailErr in
// every case.
int LineControl::OpenFailed(const std::string& portName, const std::exception_ptr& fault) {
    Log().logDebug(StrFormat("args.ser.port :%s", portName.c_str()));
    try {
        std::rethrow_exception(fault);
    } catch (const SharedDefs::SerialPortError& e) {
        Log().logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
        // The port's own words say why (busy, not there, not allowed); the
        // closing line gives them in place of the bare "com open fail".
        if (const char* hint = OpenFailureHint(e.SysErrno()); *hint != '\0')
            SetFailureCause(SharedDefs::ComOpenFailErr, e.what(), hint);
    } catch (...) {
        Log().logCritical("\n A fatal error occurred");
    }
    return SharedDefs::ComOpenFailErr;
}

// ---- Trace ---------------------------------------------------------------------

void LineControl::LogSerOpen(const SharedDefs::ParaArgs& args, const std::string& msgstr) {
    SerTrace(Log(), args, "SerOpen->", msgstr, "LogSerOpen except");
}

void LineControl::LogSerClose(const SharedDefs::ParaArgs& args, const std::string& msgstr) {
    SerTrace(Log(), args, "SerClose->", msgstr, "LogSerClose except");
}

// ---- ROM USB port mark ----------------------------------------------------------

int LineControl::UpdateRomVComFlag(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) {
#ifndef __linux__
    (void)args;
    (void)ser;
    // On other platforms the mark is never set and the call returns 0.
    Log().logWarn("UpdateRomVComFlag  platform  not match Linux");
    return 0;
#else
    if (args.rom_vcom_flag) {
        ser.rom_vcom_flag = static_cast<int>(*args.rom_vcom_flag);
        return 0;
    }
    // Only names containing "ttyACM" are looked up; any other port keeps the flag its object
    // already has.
    if (args.port.find("ttyACM") == std::string::npos) return 0;
    // The port name is a device path, never a pattern: only that exact path
    // counts.
    std::error_code ec;
    // A missing path gives ParameterError after OpenSer has already opened the port.
    if (!std::filesystem::exists(args.port, ec)) {
        Log().log("UpdateRomVComFlag info dev not exist []");
        return SharedDefs::ParameterError;
    }
    std::optional<int> vid;
    try {
        // Any throw here becomes ParameterError, including a missing device entry or idVendor text
        // that std::stoi cannot read.
        vid = TtyUsbVendorId(args.port, env.sysClassTty);
    } catch (...) {
        Log().log("UpdateRomVComFlag info dev info except");
        return SharedDefs::ParameterError;
    }
    // A missing vendor id counts as no ROM port, and the 0 is stored in args as well.
    const bool valid = vid && IsRomVComVendor(*vid);
    args.rom_vcom_flag = valid ? 1 : 0;
    ser.rom_vcom_flag = valid ? 1 : 0;
    Log().log(valid ? "UpdateRomVComFlag valid" : "UpdateRomVComFlag invalid");
    return 0;
#endif
}

// ---- Pins ------------------------------------------------------------------------

namespace {

// The line state for a condition through a logic option.
bool LineState(const std::string& logic, int val) {
    // The const options ignore val. "noreverse" drives the line when val is 0, and any other
    // string, empty included, drives it when val is not 0. For example, an empty dtr_logic with
    // val 0 gives false.
    if (logic == "const0") return false;
    if (logic == "const1") return true;
    if (logic == "noreverse") return val == 0;
    return val != 0;
}

} // namespace

void LineControl::DtrConditionAssign(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val) {
    ser.SetDTR(LineState(args.dtr_logic, val));
    Log().log(StrFormat("DtrConditionAssign  %d", ser.GetDTR() ? 1 : 0));
}

void LineControl::RtsConditionAssign(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val) {
    ser.SetRTS(LineState(args.rts_logic, val));
    Log().log(StrFormat("RtsConditionAssign  %d", ser.GetRTS() ? 1 : 0));
}

void LineControl::SetDTRSignal(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val) {
    // val is inverted before the logic option applies. SetRstPinLow gives condition 1, so with the
    // default logic DTR is set true, and with "noreverse" it is set false.
    DtrConditionAssign(args, ser, val == 0 ? 1 : 0);
}

void LineControl::SetRTSSignal(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val) {
    RtsConditionAssign(args, ser, val == 0 ? 1 : 0);
}

void LineControl::SetRstPinLow(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) { SetDTRSignal(args, ser, 0); }
void LineControl::SetRstPinHigh(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) { SetDTRSignal(args, ser, 1); }
void LineControl::SetBootPinLow(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) { SetRTSSignal(args, ser, 0); }
void LineControl::SetBootPinHigh(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) { SetRTSSignal(args, ser, 1); }

// ---- The line's port -------------------------------------------------------------

int LineControl::OpenSer(SharedDefs::ParaArgs& args) {
    auto& ser = *args.ser;
    try {
        // Condition 0 goes on both pins before the hold and the open.
        DtrConditionAssign(args, ser, 0);
        RtsConditionAssign(args, ser, 0);
        // The hold is taken before Open so the open goes through it. A refusal throws into the
        // catch below and becomes ComOpenFailErr.
        HoldPort(args);
        LogSerOpen(args, StrFormat("LCtl:%s", ser.GetPortName().c_str()));
        ser.Open();
        ser.FlushInput();
        ser.Drain();
        // The mark runs only after a successful open, so its ParameterError leaves the port open.
        return UpdateRomVComFlag(args, ser);
    } catch (...) {
        return OpenFailed(ser.GetPortName(), std::current_exception());
    }
}

// A hold of another name (the port renamed since) is let go for the new one.
void LineControl::HoldPort(SharedDefs::ParaArgs& args) {
    auto& ser = *args.ser;
    // The same name reuses the command's hold. For another name, the old hold is dropped before
    // the new one is taken.
    if (args.ser_hold && args.ser_hold->PortName() == ser.GetPortName()) {
        ser.UseHold(args.ser_hold);
        return;
    }
    args.ser_hold.reset();
    args.ser_hold = ser.Hold();
}

int LineControl::TakePort(SharedDefs::ParaArgs& args) {
    auto& ser = *args.ser;
    try {
        // The pins are touched only when a new hold is needed; a port the command already holds
        // keeps its pin state.
        if (!args.ser_hold || args.ser_hold->PortName() != ser.GetPortName()) {
            DtrConditionAssign(args, ser, 0);
            RtsConditionAssign(args, ser, 0);
        }
        HoldPort(args);
        return 0;
    } catch (...) {
        return OpenFailed(ser.GetPortName(), std::current_exception());
    }
}

void LineControl::CloseSer(SharedDefs::ParaArgs& args) {
    // The name is captured before the close. A null args.ser skips the close and still writes the
    // trace, with an empty name.
    const std::string name = args.ser ? args.ser->GetPortName() : std::string();
    try {
        if (args.ser) args.ser->Close();
    } catch (...) {
        Log().log(StrFormat("CloseSer except %s", name.c_str()));
    }
    // The close trace is written even after a failed close.
    LogSerClose(args, StrFormat("LCtl:%s", name.c_str()));
}

int LineControl::GetBoardStatus() {
    Log().logDebug(StrFormat("GetBoardStatus %d", BoardStatusVar));
    return BoardStatusVar;
}

void LineControl::SetBoardStatus(int stat) {
    BoardStatusVar = stat;
    Log().logDebug(StrFormat("SetBoardStatus %d", BoardStatusVar));
}

} // namespace BurnCore
