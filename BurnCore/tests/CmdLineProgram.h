#pragma once
// The command-line program run as a subprocess from a temporary tool folder:
// a copy of the program and the component libraries, the product manager
// file, a configuration with a system image and a body for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport/Shell.h"
#include "TestSupport/TempDir.h"

namespace BurnCore::Testing {

namespace fs = std::filesystem;

class CmdLineProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        ASSERT_TRUE(fs::exists(bin / "BurnCore")) << "the program is built beside the tests";
        fs::copy_file(bin / "BurnCore", File("BurnCore"));
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.path().extension() == ".so")
                fs::copy_file(entry.path(), tool.Path(entry.path().filename().string()));
        tool.Write("PRMgrCfg.json", "{\"product_sets\": []}");
        tool.Write("config.ini", "[config]\nlinenum = 1\n"
                                 "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                                 "[storage_cfg]\nopt_storage_list = ap_flash\n"
                                 "ap_flash_spec_images = cp_system\n");
        std::string body(5000, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
        tool.Write("system.bin", body);
    }

    TestSupport::ShellRun Run(const std::string& args) const {
        return TestSupport::RunShell("cd '" + tool.Path() + "' && LD_LIBRARY_PATH='" + tool.Path() + "' ./BurnCore " +
                                     args);
    }
    std::string File(const char* name) const { return tool.Path(name); }

    TestSupport::TempDir tool;
};

} // namespace BurnCore::Testing
