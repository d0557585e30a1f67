#pragma once
// The process-wide log manager and the named module loggers.
//
// Loggers are looked up by name: LogMgr::Instance().ModLog(name); a component
// reaches its own through a ComponentLog (ComponentLog.h). A logger puts
// "[name]" and four blanks before each message and writes through the root
// logger of the logging facility (LogFacility.h). An unregistered name yields
// the shared dummy logger, whose lines carry no prefix.
#include "Journal/LogFacility.h"

#include <atomic>
#include <optional>
#include <string>
#include <type_traits>

namespace Journal {

class CModLog {
public:
    // Relative file names of the root logger's file outputs are made absolute
    // against the tool folder whenever a logger is made.
    explicit CModLog(std::optional<std::string> name = std::nullopt);

    void setOff() { logOff = 1; }
    void setOn() { logOff = 0; }
    int getOff() const { return logOff; }

    // Whether logDebug writes anything now: the logger is on and the root
    // logger lets debug records through. Two atomic reads, so a trace that
    // costs to format can ask first.
    bool IsDebugOn() const { return !logOff.load(std::memory_order_relaxed) && RootLogger().isEnabledFor(Level::Debug); }

    // log and logDebug are muted while the logger is off; the rest never are.
    // log with a level other than the five write levels writes nothing.
    void log(const std::string& message, Level level = Level::Info) const;
    void logDebug(const std::string& message) const;
    // The message is made only when debug output is on.
    template <typename MakeMessage>
        requires std::is_invocable_r_v<std::string, MakeMessage&>
    void logDebug(MakeMessage&& make) const {
        if (IsDebugOn()) logDebug(std::string(make()));
    }
    void logWarn(const std::string& message) const;
    void logError(const std::string& message) const;
    void logCritical(const std::string& message) const;

    const std::optional<std::string>& ModName() const { return modName; }
    const std::string& MsgPrefix() const { return msgPrefix; }

private:
    std::optional<std::string> modName;
    std::string msgPrefix;
    std::atomic<int> logOff{0};
};

// Hands out the facility's root logger.
class NormalLog {
public:
    static Logger& getLogger() { return RootLogger(); }
};

class LogMgr {
public:
    // The one instance; the first call makes it and its dummy logger.
    static LogMgr& Instance();

    // Registers a logger under name; a second registration changes nothing.
    void AddMod(const std::string& name);
    // The logger of name, or the dummy logger when nobody registered it.
    CModLog& ModLog(const std::string& name);
    // No name: prints "DummyModLog" on standard output, returns the dummy logger.
    CModLog& ModLog();
    // The dummy logger itself, without the console line.
    CModLog& DummyModLog() { return *dummy; }

    // Gives the root logger its outputs once per process: from "logging.conf"
    // in the tool folder, or the console plus "logging_output.log". Only the
    // first call that finds the root logger without outputs does anything.
    static void loadconfig();
    // Command-line runs: console outputs get the embedded-exe formatter, file
    // outputs a format with the process id; verbose 0 drops both to info.
    static void SetEmbedExeFormat(std::optional<long long> verbose);

private:
    LogMgr();
    CModLog* dummy;
};

} // namespace Journal
