#pragma once
// The tool folder of CmdLineProgram with the test host program loghost beside
// the tool, run there as a process of its own (a host whose state no earlier
// call has set).
#include <filesystem>
#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/Shell.h"

namespace BurnCore::Testing {

class LogHostProgram : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::copy_file(bin / "loghost", File("loghost"));
    }
    // loghost with args, its standard error joined to its output.
    TestSupport::ShellRun Host(const std::string& args) const {
        TestSupport::ShellRun r = TestSupport::RunShell("cd '" + tool.Path() + "' && LD_LIBRARY_PATH='" + tool.Path() +
                                                        "' exec ./loghost " + args + " 2>&1");
        ExpectNoTypeName(r.output);
        return r;
    }
};

} // namespace BurnCore::Testing
