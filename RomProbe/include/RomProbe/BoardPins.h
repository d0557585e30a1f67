#pragma once
// Board control through a serial port's modem lines, for the standalone
// detection test: the reset pin follows DTR and the boot pin RTS, each at the
// inverse level of its line (line asserted = pin low). The forced resets open
// a port, hold the reset pin low for one second and release it.
#include <string>

#include "RomProbe/ProbeConsts.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace RomProbe {

// val 0 asserts the line, any other value releases it.
void SetDTRSignal(SharedDefs::SerialPort& ser, int val);
void SetRTSSignal(SharedDefs::SerialPort& ser, int val);
void SetRstPinLow(SharedDefs::SerialPort& ser);
void SetRstPinHigh(SharedDefs::SerialPort& ser);
void SetBootPinLow(SharedDefs::SerialPort& ser);
void SetBootPinHigh(SharedDefs::SerialPort& ser);

// Debug lines "BDet,SerOpen->" / "BDet,SerClose->" + msgstr; never fail.
void LogSerOpen(const std::string& msgstr);
void LogSerClose(const std::string& msgstr);

// Forced reset of the line's board: a new port object on the port that ser
// names (baud and msg_waittime from args) replaces args.ser, is opened, its
// reset pin pulsed, and closed. 0, or ComOpenFailErr when the port cannot be
// made or opened or the pulse fails.
int ResetBoardForce(SharedDefs::ParaArgs& args, const SharedDefs::SerialPort& ser,
                    const SharedDefs::PortFactory& factory = SharedDefs::MakeSerialPort,
                    SharedDefs::Clock& clock = SharedDefs::SystemClock());

// Forced reset through resetPort with both pins released while it opens;
// args is only read (baud, msg_waittime). 0 or ComOpenFailErr.
int ResetBoardForceFast(const SharedDefs::ParaArgs& args, const std::string& resetPort = RESET_PORT,
                        const SharedDefs::PortFactory& factory = SharedDefs::MakeSerialPort,
                        SharedDefs::Clock& clock = SharedDefs::SystemClock());

} // namespace RomProbe
