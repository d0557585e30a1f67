#pragma once
// The main component's start-up: logging set up, the logger names of the
// components registered, the serial port warnings routed to the component
// logger, the ports present at start-up listed once (plist), the build
// revision logged. It runs once per process, on the first call of any entry
// (do_main, WrapCallMain, the status calls, the command line); every entry
// calls EnsureStarted first.
//
// The global lock, the shared image set (empty until the first build) and
// the fixed image slots belong to ToolState and ImageSet.h and exist before
// start-up runs.
#include <vector>

#include "setup/PortEnumerator.h"

namespace BurnCore {

// Runs the start-up the first time; later calls return at once. A start-up
// that throws is run again by the next call.
void EnsureStarted();

// The ports present when the component started (plist), in the listing's
// order; the port listing command reports this list.
const std::vector<PortEntry>& StartupPortList();

} // namespace BurnCore
