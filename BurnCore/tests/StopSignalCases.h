#pragma once
// The signals that end the command-line program while a child of its command
// runs, and how the program must end by each: SIGTERM and SIGHUP stop the
// command as the break does (the exit status 128 plus the signal's number,
// the signal named in the log), SIGKILL ends it where it stands.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace BurnCore::Testing {

struct StopSignalCase {
    int signal;
    const char* name;
    bool handled; // the program ends by itself with its closing line
};

inline constexpr StopSignalCase kStopSignalCases[] = {
    {SIGTERM, "SIGTERM", true}, {SIGHUP, "SIGHUP", true}, {SIGKILL, "SIGKILL", false}};

// Expects the wait status of a program c ended: exit 128 plus the signal's
// number and, in out, each of stoppedBy followed by the signal's name when
// the program handles it; else ended by the signal itself.
inline void ExpectEndedBy(const StopSignalCase& c, int status, const std::string& out,
                          std::initializer_list<std::string> stoppedBy) {
    if (!c.handled) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " " << status;
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << c.name << " " << status;
    for (const std::string& text : stoppedBy) EXPECT_NE(out.find(text + c.name), std::string::npos) << out;
}

} // namespace BurnCore::Testing
