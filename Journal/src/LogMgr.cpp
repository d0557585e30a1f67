// Provisional implementation: writes to standard error until the logging
// facility lands.
#include "Journal/LogMgr.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace Journal {

namespace {
std::mutex gMu;
std::map<std::string, std::unique_ptr<CModLog>>& Mods() {
    static std::map<std::string, std::unique_ptr<CModLog>> m;
    return m;
}
void Emit(const std::string& prefix, const std::string& msg) {
    std::lock_guard<std::mutex> lk(gMu);
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), msg.c_str());
}
} // namespace

CModLog::CModLog(std::optional<std::string> name) {
    if (name && !name->empty()) {
        modName = name;
        msgPrefix = "[" + *name + "]    ";
    }
}
void CModLog::log(const std::string& m, Level) const { if (!logOff) Emit(msgPrefix, m); }
void CModLog::logDebug(const std::string& m) const { if (!logOff) Emit(msgPrefix, m); }
void CModLog::logWarn(const std::string& m) const { Emit(msgPrefix, m); }
void CModLog::logError(const std::string& m) const { Emit(msgPrefix, m); }
void CModLog::logCritical(const std::string& m) const { Emit(msgPrefix, m); }

LogMgr::LogMgr() = default;
LogMgr& LogMgr::Instance() { static LogMgr mgr; return mgr; }
void LogMgr::AddMod(const std::string& name) {
    std::lock_guard<std::mutex> lk(gMu);
    if (!Mods().count(name)) Mods()[name] = std::make_unique<CModLog>(name);
}
CModLog& LogMgr::ModLog(const std::string& name) {
    static CModLog dummy;
    std::lock_guard<std::mutex> lk(gMu);
    auto it = Mods().find(name);
    return it == Mods().end() ? dummy : *it->second;
}
CModLog& LogMgr::ModLog() { return ModLog(std::string()); }
void LogMgr::loadconfig() {}
void LogMgr::SetEmbedExeFormat(std::optional<long long>) {}

} // namespace Journal
