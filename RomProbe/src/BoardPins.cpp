#include "RomProbe/BoardPins.h"

#include <exception>
#include <memory>

#include "ProbeLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::SerialPort;
using SharedDefs::StrFormat;

namespace {

constexpr SharedDefs::Seconds kResetHold{1.0};

// A closed port object with the record's settings, or null with the fatal
// line when the port library refuses them.
std::unique_ptr<SerialPort> MakePort(const SharedDefs::ParaArgs& args, const std::string& name,
                                     const SharedDefs::PortFactory& factory, SharedDefs::Clock& clock) {
    try {
        return factory(name, static_cast<int>(args.baud), SharedDefs::Seconds(static_cast<double>(args.msg_waittime)), clock);
    } catch (const std::exception& e) {
        ModLog().logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
    } catch (...) {
        ModLog().logCritical("\n A fatal error occurred");
    }
    return nullptr;
}

// Opens port; false, with the fatal lines, when it cannot be opened.
bool OpenPort(SerialPort& port) {
    try {
        port.Open();
        return true;
    } catch (const SharedDefs::SerialPortError& e) {
        ModLog().logDebug(StrFormat("args.ser.port :%s", port.GetPortName().c_str()));
        ModLog().logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
    } catch (...) {
        ModLog().logCritical("\n A fatal error occurred");
    }
    return false;
}

// Reset pin low for a second, then high; false, logged, when the port fails.
bool PulseReset(SerialPort& port, SharedDefs::Clock& clock) {
    try {
        SetRstPinLow(port);
        clock.SleepFor(kResetHold);
        SetRstPinHigh(port);
        return true;
    } catch (...) {
        ModLog().log("ResetBoard fail");
        return false;
    }
}

} // namespace

void SetDTRSignal(SerialPort& ser, int val) { ser.SetDTR(val == 0); }
void SetRTSSignal(SerialPort& ser, int val) { ser.SetRTS(val == 0); }
void SetRstPinLow(SerialPort& ser) { SetDTRSignal(ser, 0); }
void SetRstPinHigh(SerialPort& ser) { SetDTRSignal(ser, 1); }
void SetBootPinLow(SerialPort& ser) { SetRTSSignal(ser, 0); }
void SetBootPinHigh(SerialPort& ser) { SetRTSSignal(ser, 1); }

void LogSerOpen(const std::string& msgstr) {
    try {
        ModLog().logDebug("BDet,SerOpen->" + msgstr);
    } catch (...) {
        ModLog().log("LogSerOpen except");
    }
}

void LogSerClose(const std::string& msgstr) {
    try {
        ModLog().logDebug("BDet,SerClose->" + msgstr);
    } catch (...) {
        ModLog().log("LogSerClose except");
    }
}

int ResetBoardForceFast(const SharedDefs::ParaArgs& args, const std::string& resetPort,
                        const SharedDefs::PortFactory& factory, SharedDefs::Clock& clock) {
    const std::unique_ptr<SerialPort> port = MakePort(args, resetPort, factory, clock);
    if (!port) return SharedDefs::ComOpenFailErr;
    // Both pins high while the port opens.
    port->SetDTR(false);
    port->SetRTS(false);
    if (!OpenPort(*port)) return SharedDefs::ComOpenFailErr;
    const bool pulsed = PulseReset(*port, clock);
    port->Close();
    return pulsed ? 0 : SharedDefs::ComOpenFailErr;
}

int ResetBoardForce(SharedDefs::ParaArgs& args, const SerialPort& ser, const SharedDefs::PortFactory& factory,
                    SharedDefs::Clock& clock) {
    // The new object takes the name of the port it replaces, and its own
    // reset pin is the one pulsed.
    std::shared_ptr<SerialPort> port = MakePort(args, ser.GetPortName(), factory, clock);
    if (!port) return SharedDefs::ComOpenFailErr;
    args.ser = port;
    const std::string name = StrFormat("args.ser.port :%s", port->GetPortName().c_str());
    LogSerOpen(name);
    if (!OpenPort(*port)) return SharedDefs::ComOpenFailErr;
    const bool pulsed = PulseReset(*port, clock);
    port->Close();
    LogSerClose(name);
    return pulsed ? 0 : SharedDefs::ComOpenFailErr;
}

} // namespace RomProbe
