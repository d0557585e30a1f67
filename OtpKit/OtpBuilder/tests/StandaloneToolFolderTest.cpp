// The generator's own program in a tool folder: a file a load of the tool
// folder's config.ini names, its defaults included, is never its output,
// as it is never the otpbuilder command's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuilderFixture.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/Shell.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using BuilderTest::kSample;
using BuilderTest::kSchema;

// A scratch tool folder: the libraries of the build, the program in OtpKit/
// as installed, the product manager file, the shipped schema and sample.
class StandaloneToolFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path program = BURN_OTPBUILDER_PROGRAM;
        for (const auto& entry : fs::directory_iterator(program.parent_path().parent_path()))
            if (entry.path().extension() == ".so")
                fs::copy_file(entry.path(), tool.Path(entry.path().filename().string()));
        fs::create_directory(tool.Path("OtpKit"));
        fs::copy_file(program, tool.Path("OtpKit/OtpBuilder"));
        tool.Write("PRMgrCfg.json", "{\"product_sets\": []}");
        fs::copy_file(kSchema, tool.Path("e.xsd"));
        fs::copy_file(kSample, tool.Path("e.xml"));
    }
    // Started from the tool folder with no environment, as an operator would.
    TestSupport::ShellRun Run(const std::string& out) const {
        return TestSupport::RunShell("cd '" + tool.Path() + "' && env -i ./OtpKit/OtpBuilder -s e.xsd -m e.xml -o " +
                                     out + " 2>&1");
    }
    // The line of output that holds text, "" when none does.
    static std::string LineWith(const std::string& output, const std::string& text) {
        const auto at = output.find(text);
        if (at == std::string::npos) return "";
        const auto start = output.rfind('\n', at);
        const auto end = output.find('\n', at);
        return output.substr(start == std::string::npos ? 0 : start + 1,
                             end == std::string::npos ? std::string::npos : end - start - 1);
    }
    static std::string LastLine(std::string output) {
        while (!output.empty() && output.back() == '\n') output.pop_back();
        return output.substr(output.rfind('\n') + 1);
    }

    TestSupport::TempDir tool;
};

TEST_F(StandaloneToolFolder, RefusesTheFilesTheConfigurationsLoadNames) {
    const std::string agent(4096, 'a');
    tool.Write("agentboot.bin", agent);
    tool.Write("pkg/fw.pkg", "a package");
    tool.Write("pkg/imagedata.json", "{\"images\": []}");
    // The refusal is the run's last line, but where the log file is held
    // back too (while no output is clear of the configuration), which is
    // said after it.
    const struct {
        const char* what;
        std::string config, out, said;
        bool closes;
    } cases[] = {
        {"no agpath: the agent in the tool folder", "[config]\nlinenum = 1\n", "agentboot.bin",
         "outfile agentboot.bin is the input " + tool.Path("agentboot.bin") +
             ", the image file of [agentboot]: the eFuse image never replaces it",
         true},
        {"the package's default image-info file, beside the package",
         "[config]\nlinenum = 1\n[package_info]\npkgflag = 1\narg_pkg_path_val = pkg/fw.pkg\n", "pkg/imagedata.json",
         "outfile pkg/imagedata.json is the input " + tool.Path("pkg/imagedata.json") +
             ", the package's image-info file: the eFuse image never replaces it",
         true},
        {"a configuration the load refuses may name any file", "[config]\nlinenum = 1\n[system]\nburnaddr = 0xZZ\n",
         "fuses.bin",
         "outfile fuses.bin may be a file the configuration names: " + tool.Path("config.ini") + " does not load (",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool.Write("config.ini", c.config);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(c.out);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string line = LineWith(r.output, c.said);
        EXPECT_NE(line.find(", nothing generated"), std::string::npos) << r.output;
        if (c.closes) {
            EXPECT_EQ(line, LastLine(r.output)) << r.output;
        }
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), {"logging_output.log"}),
                  std::vector<std::string>{});
    }
    EXPECT_EQ(tool.Read("agentboot.bin"), agent);

    // A plain output beside them is written, the configuration read as
    // loaded and nothing else of the folder changed.
    tool.Write("config.ini", "[config]\nlinenum = 1\n");
    const auto before = TestSupport::FolderSnapshot(tool.Path());
    const auto r = Run("fuses.bin");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(tool.Path("fuses.bin")), 148u);
    EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()),
                                        {"logging_output.log", "fuses.bin"}),
              std::vector<std::string>{});
}

} // namespace
