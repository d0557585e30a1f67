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

    // Shell lines: note the pid (written whole, then renamed into place),
    // then wait until released.
    std::string HoldLines() const {
        return "echo $$ > '" + started + ".new' && mv '" + started + ".new' '" + started + "'\nread held < '" +
               release + "'\n";
    }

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
    pid_t Group() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(in, text)) return 0;
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0, group = 0;
        rest >> state >> parent >> group;
        return group;
    }

    // Lets the held command go on. It notes its pid before it opens the
    // FIFO, so this waits until the FIFO has its reader (a writer opened
    // before would find none, and the command would hold for good), unless
    // the command has ended; `wait` bounds only a command that never reads.
    void Release(std::chrono::seconds wait = std::chrono::seconds(60)) const {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const int fd = ::open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, "\n", 1);
                ::close(fd);
                return;
            }
            if (errno != ENXIO || (pid > 0 && ::kill(pid, 0) != 0) || std::chrono::steady_clock::now() > deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    std::string started, release;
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
