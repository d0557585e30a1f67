// The main component's start-up, run once on the first call of an entry.
#include "setup/Startup.h"

#include <mutex>

#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "Journal/LogMgr.h"
#include "Journal/LogNames.h"
#include "SharedDefs/SerialPort.h"

namespace BurnCore {

namespace {

std::once_flag startOnce;
std::vector<PortEntry> plist; // written once, inside the call_once

void RunStartup() {
    // No line goes into a log file before the first configuration load has
    // noted the files the run reads (the load step, setup/LoadStep.h).
    Journal::HoldFileOutputs();
    Journal::LogMgr::loadconfig();
    auto& tLogMgr = Journal::LogMgr::Instance();
    // Logger names of components that do not register their own.
    for (const char* name : {Journal::LogNames::Board0, Journal::LogNames::Para, Journal::LogNames::Image,
                             Journal::LogNames::KindLib, Journal::LogNames::Unnamed})
        tLogMgr.AddMod(name);
    tLogMgr.AddMod(ModName);

    // The shared state exists from here on: the global lock, the empty image
    // set and the production line, the registry of device lines.
    (void)ToolState::Instance();

    // Port objects warn (for example about a port without modem lines)
    // through this component's logger.
    SharedDefs::SetSerialWarningHandler([](const std::string& warning) { Log().logWarn(warning); });

    plist = MakeSystemPortEnumerator()->ListPorts();
    show_svn_version();
}

} // namespace

void EnsureStarted() { std::call_once(startOnce, RunStartup); }

const std::vector<PortEntry>& StartupPortList() {
    EnsureStarted();
    return plist;
}

} // namespace BurnCore
