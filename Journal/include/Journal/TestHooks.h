#pragma once
// Hooks for test programs: put the logging facility back to its state at
// load, and collect what reaches the root logger.
#include "Journal/LogFacility.h"

#include <memory>
#include <string>
#include <vector>

namespace Journal {

// Closes and removes every output of the root logger, puts its level back to
// warning, forgets argument 0 given by SetArgv0 and switches every module
// logger (the dummy one included) back on. Registered names stay registered.
void ResetForTests();

// For its lifetime attaches an output that keeps every record (message text
// with the logger prefix) and lowers the root level to debug; the level in
// force before comes back afterwards.
class LogCapture {
public:
    struct Line {
        Level level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    // How many kept lines contain text anywhere.
    int Count(const std::string& text) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    Level savedLevel_;
};

} // namespace Journal
