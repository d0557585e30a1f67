/*
 * Copies every info, warning and error line to an optional tap function, then writes it to the
 * LogMgr module log named by the empty string. gTapMu guards both SetLogTap's replacement and each
 * tap call, so the tap runs with that lock held.
 */
#include "KeyLog.h"

#include <mutex>

namespace CurveKeys::detail {

namespace {
std::mutex gTapMu;
LogTap& Tap() {
    // A function-local static, so the tap exists before its first use.
    static LogTap tap;
    return tap;
}

Journal::CModLog& Logger() { return Journal::LogMgr::Instance().ModLog(""); }

void ToTap(Journal::Level level, const std::string& message) {
    std::lock_guard<std::mutex> lk(gTapMu);
    if (Tap()) Tap()(level, message);
}
} // namespace

void LogInfo(const std::string& message) {
    ToTap(Journal::Level::Info, message);
    Logger().log(message);
}

void LogWarn(const std::string& message) {
    ToTap(Journal::Level::Warning, message);
    Logger().logWarn(message);
}

void LogError(const std::string& message) {
    ToTap(Journal::Level::Error, message);
    Logger().logError(message);
}

void SetLogTap(LogTap tap) {
    std::lock_guard<std::mutex> lk(gTapMu);
    Tap() = std::move(tap);
}

} // namespace CurveKeys::detail
