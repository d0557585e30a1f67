// TopThreadMsg: component logger lines tagged with the line and the thread.
#include "front/TopThreadMsg.h"

#include <unistd.h>

#include "Journal/LogMgr.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

TopThreadMsg::TopThreadMsg(std::string modName_, std::int64_t lineid)
    : modName(std::move(modName_)),
      tag(SharedDefs::StrFormat(", Thread%lld[%lu]", static_cast<long long>(lineid),
                                CallingThreadId())) {}

// The kernel's thread id: unique among live threads like pthread_self(), and
// no address of this process in the logs.
unsigned long CallingThreadId() { return static_cast<unsigned long>(::gettid()); }

namespace {
Journal::CModLog& Logger(const std::string& name) { return Journal::LogMgr::Instance().ModLog(name); }
} // namespace

void TopThreadMsg::log(const std::string& msg) const { Logger(modName).log(msg + tag); }
void TopThreadMsg::logError(const std::string& msg) const { Logger(modName).logError(msg + tag); }
void TopThreadMsg::logDebug(const std::string& msg) const {
    const Journal::CModLog& logger = Logger(modName);
    if (logger.IsDebugOn()) logger.logDebug(msg + tag); // per-line traces: no copy while debug is off
}
void TopThreadMsg::logWarn(const std::string& msg) const { Logger(modName).logWarn(msg + tag); }

} // namespace BurnCore
