#pragma once
// Runs a shell command for a test (the test makes and quotes its paths) and
// takes its exit status and everything it wrote to stdout and stderr.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace TestSupport {

struct ShellRun {
    int status = -1; // exit status; -1 when it could not start or did not exit
    std::string output;
};

inline ShellRun RunShell(const std::string& cmd) {
    ShellRun run;
    FILE* pipe = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.output.append(buf.data(), n);
    const int st = ::pclose(pipe);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

} // namespace TestSupport
