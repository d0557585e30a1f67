#pragma once
// The ways of resetting a line's board, each a small object with one
// Reset(): the normal-mode pin sequence (reset and boot pins, two 0.5 s
// waits), the detect-mode pulse (reset pin, 0.1 s), the external reset
// command (within its time limit) and the "dummy" command that resets
// nothing. The line control's ResetBoard decides when a reset is due and
// which way serves.
#include <memory>
#include <string>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace BurnCore {

class LineControl;

class BoardResetWay {
public:
    virtual ~BoardResetWay() = default;
    // 0 when the board was reset (or nothing was to be done), else a code.
    virtual int Reset(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) = 0;
};

// The pin reset of the detect mode in force.
std::unique_ptr<BoardResetWay> PinResetWay(LineControl& ctl, const SharedDefs::ParaArgs& args);

// The external command line: the configured text, then "--portnum" and the
// port name and, with a configuration file in use, "--cfgfile" and its
// path, each appended argument quoted for the shell.
std::string ExternResetCmdLine(const std::string& externreset, const std::string& port, const std::string& cfgfile);
// Text as one shell word: in single quotes, each quote written as '\''.
std::string ShellQuote(const std::string& text);

} // namespace BurnCore
