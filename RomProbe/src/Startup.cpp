// Component start-up, run once when the library is loaded: configure logging
// (only the first such call in a process does anything) and register the
// component's logger "RomProbe".
#include "Journal/LogMgr.h"
#include "ProbeLog.h"

namespace RomProbe {
namespace {

struct Startup {
    Startup() {
        Journal::LogMgr::loadconfig();
        ModLog(); // its first use registers the name
    }
};

const Startup gStartup;

} // namespace
} // namespace RomProbe
