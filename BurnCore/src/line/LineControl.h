#pragma once
// The serial line control of one line: the board's reset pin on DTR and its
// boot pin on RTS, each through a logic option (dtr_logic, rts_logic) that
// says whether the board inverts the line; opening and closing the line's
// port with idle pins and a trace; on Linux the mark of the chip's ROM USB
// port; the board status; the board reset in its ways (BoardReset.h); the
// agent baud switch and the command-line port overrides.
//
// The port object is not kept here: every operation works on the one the
// current command holds in its parameter record (args.ser). The command takes
// its port (args.ser_hold) at its first reset or open, whichever comes first,
// and every port object it makes afterwards opens through that hold, so the
// port stays taken until the command ends. Everything runs on the thread of
// the command that holds the line; nothing locks.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Journal/LogMgr.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"
#include "line/LineConsts.h"
#include "line/LineEnv.h"

namespace BurnCore {

class FlashOperation;

class LineControl {
public:
    explicit LineControl(const FlashOperation& parent);

    // A new port object of the command: closed, no port name, 8N1, the given
    // rate, read timeout args.msg_waittime; it opens through the command's
    // hold once named after the held port.
    std::shared_ptr<SharedDefs::SerialPort> NewSer(const SharedDefs::ParaArgs& args, std::int64_t baud) const;
    SharedDefs::Clock& GetClock() const { return *env.clock; }

    // ---- Trace, ROM USB port mark, pins --------------------------------
    void LogSerOpen(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    void LogSerClose(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    // 0 or ParameterError; marks ser (and args) on Linux for "ttyACM" ports.
    int UpdateRomVComFlag(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void DtrConditionAssign(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val);
    void RtsConditionAssign(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val);
    void SetDTRSignal(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val);
    void SetRTSSignal(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int val);
    void SetRstPinLow(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void SetRstPinHigh(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void SetBootPinLow(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void SetBootPinHigh(const SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);

    // ---- The line's port -------------------------------------------------
    // Idle pins, the command's hold, open, discard input, flush output, ROM
    // USB mark: 0, ComOpenFailErr, or ParameterError (the port then stays
    // open).
    int OpenSer(SharedDefs::ParaArgs& args);
    // Never fails; a failure to close is logged. The hold stays.
    void CloseSer(SharedDefs::ParaArgs& args);
    // Takes the line's port for the command (args.ser_hold), at idle pins,
    // unless the command holds it already: a port that is missing, no
    // terminal or held by another run is refused, told without touching a
    // held port. 0 or ComOpenFailErr, logged as a failed open.
    int TakePort(SharedDefs::ParaArgs& args);

    int GetBoardStatus();
    void SetBoardStatus(int stat);

    // ---- Board reset (way 1 forces one) ------------------------------------
    int ResetBoard(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int way);
    int ResetBoardForce(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    int ResetBoardExtern(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int way);

    // ---- Agent baud rate and command-line ports --------------------------
    // 0, ParameterError or ComOpenFailErr; args.ser is a new object after it.
    int ConfigAgentBaud(SharedDefs::ParaArgs& args);
    void ReCfgPortByCli(SharedDefs::ParaArgs& args);
    void ReCfgSndAssPortByCli(SharedDefs::ParaArgs& args);

    // The path of the top configuration file in use, "" for none.
    std::string TopCfgFile() const;
    // The open-failure lines of the line's port: the debug line with the
    // port name, then the critical line, with the port error's text when
    // there is one. Gives ComOpenFailErr.
    int OpenFailed(const std::string& portName, const std::exception_ptr& fault);

    int BoardStatusVar = BoardStatusNotReset;
    const std::string ModName;

private:
    Journal::CModLog& Log() const;
    // The command's hold for args.ser, taken now when it has none for its
    // name; raises the port's refusal.
    void HoldPort(SharedDefs::ParaArgs& args);

    LineEnv env;
};

} // namespace BurnCore
