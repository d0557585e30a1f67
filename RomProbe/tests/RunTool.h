#pragma once
// Runs the romprobe_test program with arguments and keeps its standard
// output and exit status.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace RomProbeTest {

struct ToolRun {
    int status = -1;
    std::string out;
};

inline ToolRun RunTool(const std::string& arguments) {
    ToolRun run;
    FILE* p = ::popen((std::string(ROMPROBE_TEST_EXE) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!p) return run;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) run.out += buf.data();
    const int st = ::pclose(p);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

} // namespace RomProbeTest
