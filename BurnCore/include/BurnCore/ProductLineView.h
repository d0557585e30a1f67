#pragma once
// What the tool-setup layer needs of the production line: its busy state,
// the busy line ids, the two resets of download states and the image lock.
// The production line implements it and registers itself with ToolState at
// start-up; tests use a fake.
//
// Every call except ImgLock takes the production line's line-list lock inside.
// Callers may hold the global lock (global lock first, then the line-list
// lock, then the image lock), never the line-list lock or the image lock.
#include <mutex>
#include <set>

namespace BurnCore {

class ProductLineView {
public:
    virtual ~ProductLineView() = default;

    // 1 while some line runs a command, else 0.
    virtual int GetPLStat() = 0;
    // The LineIds of the lines busy at the call.
    virtual std::set<int> GetBusyLineSet() = 0;
    // Resets every line's download states; refuses (with its own log line)
    // while a line is busy.
    virtual void ResetDldStat() = 0;
    // Resets the download states of the lines that are not busy.
    virtual void ResetDldStatIdleLines() = 0;
    // The lock that serialises work on the shared image records.
    virtual std::mutex& ImgLock() = 0;
};

} // namespace BurnCore
