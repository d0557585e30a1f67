// The log manager's registry and the module loggers.
#include "Journal/LogMgr.h"

#include "ConsoleText.h"
#include "Journal/Paths.h"

#include <map>
#include <memory>
#include <shared_mutex>

namespace Journal {

namespace {

// Registered loggers live for the whole process, so references handed out stay
// good; entries are only ever added.
struct Registry {
    std::shared_mutex mu;
    std::map<std::string, std::unique_ptr<CModLog>> mods;
};

Registry& Mods() {
    static Registry* r = new Registry;
    return *r;
}

// Makes the root logger's relative file names absolute against the script
// folder; covers outputs attached before this logger was made.
void AnchorRelativeFileNames() {
    for (const auto& h : RootLogger().handlers()) {
        auto* file = dynamic_cast<FileHandler*>(h.get());
        if (!file) continue;
        const std::string name = file->baseFilename();
        if (!name.empty() && name.front() != '/') file->setBaseFilename(GetAbsFile(name));
    }
}

} // namespace

CModLog::CModLog(std::optional<std::string> name) {
    if (name && !name->empty()) {
        modName = std::move(name);
        msgPrefix = "[" + *modName + "]    ";
    }
    AnchorRelativeFileNames();
}

void CModLog::log(const std::string& message, Level level) const {
    if (logOff) return;
    switch (level) {
    case Level::Info:
    case Level::Warning:
    case Level::Debug:
    case Level::Critical:
    case Level::Error: RootLogger().log(level, msgPrefix + message); return;
    default: return;
    }
}

void CModLog::logDebug(const std::string& message) const {
    if (IsDebugOn()) RootLogger().debug(msgPrefix + message);
}

void CModLog::logWarn(const std::string& message) const { RootLogger().warning(msgPrefix + message); }

void CModLog::logError(const std::string& message) const { RootLogger().error(msgPrefix + message); }

void CModLog::logCritical(const std::string& message) const { RootLogger().critical(msgPrefix + message); }

LogMgr::LogMgr() : dummy(new CModLog()) {}

LogMgr& LogMgr::Instance() {
    // Never destroyed: components may log while the process exits.
    static LogMgr* mgr = new LogMgr();
    return *mgr;
}

void LogMgr::AddMod(const std::string& name) {
    Registry& r = Mods();
    {
        std::shared_lock<std::shared_mutex> lk(r.mu);
        if (r.mods.count(name)) return;
    }
    auto made = std::make_unique<CModLog>(name); // made outside the lock: it visits the root logger
    std::unique_lock<std::shared_mutex> lk(r.mu);
    r.mods.emplace(name, std::move(made)); // a racing first registration stays in force
}

CModLog& LogMgr::ModLog(const std::string& name) {
    Registry& r = Mods();
    std::shared_lock<std::shared_mutex> lk(r.mu);
    const auto it = r.mods.find(name);
    return it == r.mods.end() ? *dummy : *it->second;
}

CModLog& LogMgr::ModLog() {
    PrintLine("DummyModLog");
    return *dummy;
}

} // namespace Journal
