/*
 * Finds a component's named logger through LogMgr and caches it once the name is registered;
 * OnFirstUse registers the name at construction.
 */
#include "Journal/ComponentLog.h"

namespace Journal {

ComponentLog::ComponentLog(std::string name, Registration registration) : name_(std::move(name)) {
    if (registration == Registration::OnFirstUse) LogMgr::Instance().AddMod(name_);
}

CModLog& ComponentLog::operator()() const {
    if (CModLog* known = found_.load(std::memory_order_acquire)) return *known;
    LogMgr& mgr = LogMgr::Instance();
    CModLog& current = mgr.ModLog(name_);
    // The dummy logger is never cached, so a name registered later is still found on a later call.
    if (&current != &mgr.DummyModLog()) found_.store(&current, std::memory_order_release);
    return current;
}

} // namespace Journal
