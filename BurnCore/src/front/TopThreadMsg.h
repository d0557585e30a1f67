#pragma once
// The per-call message writer of the host commands: every message goes out
// through the component logger with the tag ", Thread<lineid>[<thread id>]"
// appended, so the lines of parallel calls can be told apart.
#include <cstdint>
#include <string>

namespace BurnCore {

// The identifier of the calling thread that the tags and the lines' start and
// end messages print.
unsigned long CallingThreadId();

class TopThreadMsg {
public:
    // The tag is fixed here, with the identifier of the calling thread.
    TopThreadMsg(std::string modName, std::int64_t lineid);

    void log(const std::string& msg) const;
    void logError(const std::string& msg) const;
    void logDebug(const std::string& msg) const;
    void logWarn(const std::string& msg) const;

    const std::string& Tag() const { return tag; }

private:
    std::string modName;
    std::string tag;
};

} // namespace BurnCore
