// The board reset of a line: its ways as small objects, and the line
// control's entries that decide when a reset is due.
#include "line/BoardReset.h"

#include <cerrno>
#include <cstring>

#include "SharedDefs/ChildProcess.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"
#include "front/FailureNote.h"
#include "setup/ToolState.h"
#include "line/LineControl.h"

namespace BurnCore {

using SharedDefs::ParaArgs;
using SharedDefs::Seconds;
using SharedDefs::SerialPort;
using SharedDefs::StrFormat;

namespace {

void CloseQuietly(SerialPort& ser) {
    try {
        ser.Close();
    } catch (...) {
    }
}

bool NoModemLines(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SharedDefs::SerialPortError& e) {
        return e.SysErrno() == ENOTTY || e.SysErrno() == EINVAL;
    } catch (...) {
        return false;
    }
}

// A pin reset that could not move a pin: the port is closed. A port without
// modem lines (a pseudo-terminal answers ENOTTY, some drivers EINVAL) is
// said to be one, not left to read as a port that cannot be opened.
int PinsFailed(LineControl& ctl, ParaArgs& args, SerialPort& port, const char* way, std::exception_ptr failure) {
    CloseQuietly(port);
    ctl.LogSerClose(args, std::string(way) + " fail:" + port.GetPortName());
    if (NoModemLines(failure)) {
        const std::string why = "port " + port.GetPortName() + " has no modem lines to reset the board with";
        Journal::LogMgr::Instance().ModLog(ctl.ModName).logError(why);
        SetFailureCause(why, "reset the board another way: externreset under [control] (a command, or dummy "
                             "when it is reset by hand)");
    }
    return SharedDefs::ComOpenFailErr;
}

// Reset and boot pin low together, 0.5 s, reset high, 0.5 s, boot high; the
// port is opened with both pins idle and closed afterwards.
class PinNormalReset final : public BoardResetWay {
public:
    explicit PinNormalReset(LineControl& ctl) : ctl(ctl) {}
    int Reset(ParaArgs& args, SerialPort& ser) override {
        auto& port = *args.ser;
        try {
            ctl.DtrConditionAssign(args, port, 0);
            ctl.RtsConditionAssign(args, port, 0);
            port.Open();
            ctl.LogSerOpen(args, StrFormat("ResetBoard (Normal Mod):%s", port.GetPortName().c_str()));
        } catch (...) {
            return ctl.OpenFailed(port.GetPortName(), std::current_exception());
        }
        if (const int ret = ctl.UpdateRomVComFlag(args, ser)) return ret;
        try {
            ctl.SetRstPinLow(args, ser);
            ctl.SetBootPinLow(args, ser);
            ctl.GetClock().SleepFor(Seconds(0.5));
            ctl.SetRstPinHigh(args, ser);
            ctl.GetClock().SleepFor(Seconds(0.5));
            ctl.SetBootPinHigh(args, ser);
            port.FlushInput();
            port.Drain();
            Log().log("ResetBoard(Normal Mod) finish");
        } catch (...) {
            return PinsFailed(ctl, args, port, "ResetBoard (Normal Mod)", std::current_exception());
        }
        port.Close();
        ctl.LogSerClose(args, StrFormat("ResetBoard (Normal Mod) finish,:%s", port.GetPortName().c_str()));
        ctl.DtrConditionAssign(args, port, 0);
        ctl.RtsConditionAssign(args, port, 0);
        return 0;
    }

private:
    Journal::CModLog& Log() const { return Journal::LogMgr::Instance().ModLog(ctl.ModName); }
    LineControl& ctl;
};

// Reset pin low for 0.1 s; the boot pin is left alone. The port stays open
// afterwards when the command asks for it (reset_detect_mod_stay_opened).
class PinDetectReset final : public BoardResetWay {
public:
    explicit PinDetectReset(LineControl& ctl) : ctl(ctl) {}
    int Reset(ParaArgs& args, SerialPort& ser) override {
        auto& port = *args.ser;
        const bool stayOpen = args.reset_detect_mod_stay_opened != 0;
        try {
            ctl.DtrConditionAssign(args, port, 0);
            ctl.RtsConditionAssign(args, port, 0);
            ctl.LogSerOpen(args, StrFormat("ResetBoard(Detect mode):%s", port.GetPortName().c_str()));
            port.Open();
        } catch (...) {
            return ctl.OpenFailed(port.GetPortName(), std::current_exception());
        }
        if (const int ret = ctl.UpdateRomVComFlag(args, ser)) return ret;
        try {
            ctl.SetRstPinLow(args, ser);
            ctl.GetClock().SleepFor(Seconds(0.1));
            ctl.SetRstPinHigh(args, ser);
            port.FlushInput();
            port.Drain();
            Log().log("ResetBoard(Reset Pin) finish");
        } catch (...) {
            return PinsFailed(ctl, args, port, "ResetBoard(Reset Pin)", std::current_exception());
        }
        if (stayOpen) {
            Log().log(StrFormat("ResetBoard(Detect mode) finish,ser stay open:%s", port.GetPortName().c_str()));
        } else {
            port.Close();
            ctl.LogSerClose(args, StrFormat("ResetBoard(Detect mode) finish:%s", port.GetPortName().c_str()));
        }
        ctl.DtrConditionAssign(args, port, 0);
        ctl.RtsConditionAssign(args, port, 0);
        return 0;
    }

private:
    Journal::CModLog& Log() const { return Journal::LogMgr::Instance().ModLog(ctl.ModName); }
    LineControl& ctl;
};

// The configured "dummy" command: no reset at all.
class DummyReset final : public BoardResetWay {
public:
    explicit DummyReset(LineControl& ctl) : ctl(ctl) {}
    int Reset(ParaArgs&, SerialPort&) override {
        Journal::LogMgr::Instance().ModLog(ctl.ModName).log("ResetBoardExtern skip");
        return 0;
    }

private:
    LineControl& ctl;
};

// The user's reset command, run through the shell with the port name and
// the configuration path as quoted arguments, within its time limit; 0.5 s
// pause afterwards, unless the operator's break ended it. Its status stays
// in the log line; the result is a code of its own, as a status of 1 would
// read as no failure.
class ExternalCommandReset final : public BoardResetWay {
public:
    ExternalCommandReset(LineControl& ctl, bool forced) : ctl(ctl), forced(forced) {}
    int Reset(ParaArgs& args, SerialPort&) override {
        auto& log = Journal::LogMgr::Instance().ModLog(ctl.ModName);
        const std::string cmdline = ExternResetCmdLine(args.externreset, args.ser->GetPortName(), ctl.TopCfgFile());
        log.log("ResetBoardExtern start");
        if (forced)
            log.log(StrFormat("ResetBoardExtern:%s ", cmdline.c_str()));
        else
            log.logDebug(StrFormat("%s ", cmdline.c_str()));
        // The operator's break ends the command at once, not at its limit.
        const SharedDefs::ChildEnd end =
            SharedDefs::RunChild({"/bin/sh", "-c", cmdline}, Seconds(static_cast<double>(args.externreset_waittime)),
                                 ctl.GetClock(), [] { return SharedDefs::TakeUserBreak(); });
        if (end.how != SharedDefs::ChildEnd::How::Stopped) ctl.GetClock().SleepFor(Seconds(0.5));
        return Outcome(log, end, args.externreset_waittime);
    }

private:
    static int Outcome(Journal::CModLog& log, const SharedDefs::ChildEnd& end, std::int64_t limit) {
        using How = SharedDefs::ChildEnd::How;
        switch (end.how) {
        case How::Exited:
            if (end.value == 0) {
                log.log("ResetBoardExtern finish");
                return 0;
            }
            [[fallthrough]];
        case How::Signaled:
            log.logError(StrFormat("ResetBoardExtern failed, ret = %d", end.ShellStatus()));
            SetFailureDetail(StrFormat("the external reset command ended with status %d", end.ShellStatus()));
            return SharedDefs::ExtRstCmdFailErr;
        case How::TimedOut:
            log.logError(StrFormat("ResetBoardExtern failed, no end within %lld s, command and its process "
                                   "group killed",
                                   static_cast<long long>(limit)));
            return SharedDefs::ExtRstCmdTimeoutErr;
        case How::StartFailed:
            log.logError(StrFormat("ResetBoardExtern failed, ret = -1, could not start /bin/sh: %s",
                                   std::strerror(end.value)));
            return SharedDefs::ExtRstCmdStartErr;
        case How::Stopped:
            log.logError(StrFormat("ResetBoardExtern stopped by %s, command and its process group killed",
                                   SharedDefs::BreakCause().c_str()));
            return SharedDefs::DownloadBreakError;
        case How::ReaperFailed:
            // The tool's own program, not the operator's command.
            log.logError(StrFormat("ResetBoardExtern failed, %s; %s", end.cause.c_str(), end.advice.c_str()));
            SetFailureCause(SharedDefs::ChildReaperErr, end.cause, end.advice);
            return SharedDefs::ChildReaperErr;
        case How::SystemFailed:
            // The system's doing, not the operator's command: no advice on
            // its path.
            log.logError(StrFormat("ResetBoardExtern failed, ret = -1, %s: %s", end.cause.c_str(), end.advice.c_str()));
            SetFailureCause(SharedDefs::ExtRstCmdStartErr, end.cause, end.advice);
            return SharedDefs::ExtRstCmdStartErr;
        case How::Lost:
            break;
        }
        log.logError(StrFormat("ResetBoardExtern failed, ret = -1, its end could not be waited for: %s",
                               end.cause.c_str()));
        SetFailureDetail(end.cause);
        return SharedDefs::ExtRstCmdStartErr;
    }

    LineControl& ctl;
    bool forced;
};

} // namespace

std::unique_ptr<BoardResetWay> PinResetWay(LineControl& ctl, const ParaArgs& args) {
    if (args.detect != 0) return std::make_unique<PinDetectReset>(ctl);
    return std::make_unique<PinNormalReset>(ctl);
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ExternResetCmdLine(const std::string& externreset, const std::string& port, const std::string& cfgfile) {
    std::string line = externreset + " --portnum " + ShellQuote(port);
    if (!cfgfile.empty()) line += " --cfgfile " + ShellQuote(cfgfile);
    return line;
}

// ---- The line control's entries ---------------------------------------------------

// A reset that will run takes the line's port first and the command keeps it:
// a port that is missing, misspelt or in another run's hands is refused before
// an external command could power-cycle someone else's board, and no other
// run can take the port between the reset and the connection. A reset that is
// skipped takes nothing; the connection's open takes the port.

int LineControl::ResetBoard(ParaArgs& args, SerialPort& ser, int way) {
    if (!args.externreset.empty()) return ResetBoardExtern(args, ser, way);
    if (way != 1) {
        if (args.reset == 2 || (args.reset == 0 && args.skipconnect != 0)) {
            Log().log("ResetBoard skip for straight download");
            return 0;
        }
        if (args.reset != 0 && args.reset != 1) return 0;
        if (args.reset == 0 && GetBoardStatus() == BoardStatusReset) return 0;
    }
    if (const int ret = TakePort(args)) return ret;
    if (const int ret = ResetBoardForce(args, ser)) return ret;
    SetBoardStatus(BoardStatusReset);
    return 0;
}

int LineControl::ResetBoardForce(ParaArgs& args, SerialPort& ser) { return PinResetWay(*this, args)->Reset(args, ser); }

int LineControl::ResetBoardExtern(ParaArgs& args, SerialPort& ser, int way) {
    if (args.externreset == "dummy") return DummyReset(*this).Reset(args, ser);
    if (way != 1) {
        if (args.reset != 0) {
            Log().log("ResetBoardExtern skip for straight download");
            return 0;
        }
        if (args.skipconnect != 0) {
            Log().log("ResetBoard skip for straight download");
            return 0;
        }
        if (GetBoardStatus() == BoardStatusReset) return 0;
    }
    if (const int ret = TakePort(args)) return ret;
    if (const int ret = ExternalCommandReset(*this, way == 1).Reset(args, ser)) return ret;
    SetBoardStatus(BoardStatusReset);
    return 0;
}

std::string LineControl::TopCfgFile() const {
    if (env.topCfgFile) return env.topCfgFile();
    return ToolState::Instance().Config()->GetTopCfgFile();
}

} // namespace BurnCore
