#pragma once
// Runs the romprobe_test program with arguments and keeps its standard
// output and exit status.
#include <string>

#include "TestSupport/Shell.h"

namespace RomProbeTest {

struct ToolRun {
    int status = -1;
    std::string out;
};

inline ToolRun RunTool(const std::string& arguments) {
    const auto run = TestSupport::RunShell(std::string(ROMPROBE_TEST_EXE) + " " + arguments + " 2>/dev/null");
    return {run.status, run.output};
}

} // namespace RomProbeTest
