// Component start-up, run once when the library is loaded: configure logging
// (only the first such call in a process does anything) and register the
// component's logger.
#include "Journal/LogMgr.h"
#include "ModLog.h"

namespace BundleWarden {
namespace {

struct Startup {
    Startup() {
        Journal::LogMgr::loadconfig();
        ModLog();
    }
};

const Startup gStartup;

} // namespace
} // namespace BundleWarden
