#pragma once
// A shell command that holds until the test lets it go: it notes its process
// id in a file, then waits on a FIFO. A test puts HoldLines() into a script
// (an external reset command, say), waits for WaitStarted(), looks at the
// process and its group, and lets it end with Release().
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TestSupport/Fifo.h"
#include "TestSupport/TempDir.h"

namespace TestSupport {

class HeldCommand {
public:
    // name: a file-name part of its own, for several in one folder.
    HeldCommand(const TempDir& dir, const std::string& name)
        : started(dir.Path(name + ".started")), release(MakeFifo(dir.Path(name + ".release"))) {}
    ~HeldCommand() {
        if (releaseFd >= 0) ::close(releaseFd);
    }
    HeldCommand(const HeldCommand&) = delete;
    HeldCommand& operator=(const HeldCommand&) = delete;

    // Shell lines: note the pid (written whole, then renamed into place),
    // then wait until released.
    std::string HoldLines() const {
        return "echo $$ > '" + started + ".new' && mv '" + started + ".new' '" + started + "'\nread held < '" +
               release + "'\n";
    }

    // Shell lines for a script that starts the command in the background:
    // they wait until it holds.
    std::string AwaitHoldLines() const { return "until [ -e '" + started + "' ]; do sleep 0.01; done\n"; }

    // Waits until the command holds; false after `wait`, a bound only a
    // command that never starts reaches.
    bool WaitStarted(std::chrono::seconds wait = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!(std::ifstream(started) >> pid)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    pid_t Pid() const { return pid; }

    // The process group of the command, read while it runs; 0 when gone.
    pid_t Group() const { return Stat().group; }

    // Whether the command still runs (one that ended unreaped does not).
    bool Running() const {
        const char state = Stat().state;
        return state != 0 && state != 'Z' && state != 'X';
    }

    // Lets the held command go on, also when it has noted its pid but not
    // yet opened its FIFO: the line waits in the FIFO, which this object
    // keeps open, until the command reads it.
    void Release() {
        if (releaseFd < 0) releaseFd = ::open(release.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (releaseFd >= 0) (void)!::write(releaseFd, "\n", 1);
    }

private:
    struct ProcStat {
        char state = 0; // 0 when gone
        pid_t group = 0;
    };
    ProcStat Stat() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(in, text)) return {};
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        ProcStat st;
        pid_t parent = 0;
        rest >> st.state >> parent >> st.group;
        return st;
    }

    std::string started, release;
    int releaseFd = -1;
    pid_t pid = 0;
};

// Whether any live (not zombie) process is in the group.
inline bool GroupAlive(pid_t group) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool alive = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string text;
        if (!std::getline(in, text) || text.rfind(')') == std::string::npos) continue;
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z') alive = true;
    }
    ::closedir(proc);
    return alive;
}

// Waits until no live process is left in the group; false after `wait`.
inline bool WaitGroupGone(pid_t group, std::chrono::seconds wait = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (GroupAlive(group)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace TestSupport
