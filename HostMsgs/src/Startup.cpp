// Registers the component's logger when the library is loaded, so its lines
// carry "[HostMsgs]" from the first one on.
#include "HostMsgsLog.h"

namespace HostMsgs {
namespace {

struct Startup {
    Startup() { Log(); }
};

const Startup gStartup;

} // namespace
} // namespace HostMsgs
