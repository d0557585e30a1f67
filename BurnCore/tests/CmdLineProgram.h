#pragma once
// The command-line program run as a subprocess from a temporary tool folder:
// a copy of the program and the component libraries, the product manager
// file, a configuration with a system image and a body for it; helpers to
// start it without waiting and to point its line at the simulated board.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"
#include "TestSupport/TempDir.h"

namespace BurnCore::Testing {

namespace fs = std::filesystem;

// text with the first what in it (which must be there) made with.
inline std::string Replace(std::string text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

class CmdLineProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        ASSERT_TRUE(fs::exists(bin / "BurnCore")) << "the program is built beside the tests";
        fs::copy_file(bin / "BurnCore", File("BurnCore"));
        fs::copy_file(bin / "childreaper", File("childreaper"));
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

    // launcher, when given, starts the program (e.g. with a signal state it
    // inherits).
    std::string Command(const std::string& args, const std::string& launcher = "") const {
        return "cd '" + tool.Path() + "' && LD_LIBRARY_PATH='" + tool.Path() + "' exec " + launcher + "./BurnCore " +
               args;
    }
    TestSupport::ShellRun Run(const std::string& args, const std::string& launcher = "") const {
        TestSupport::ShellRun r = TestSupport::RunShell(Command(args, launcher));
        ExpectClosedInItsForm(r.output);
        ExpectNoTypeName(r.output);
        return r;
    }
    // Whatever a test makes of the files and the command line, a run ends
    // with its closing line: "command line except" tells of a fault of the
    // tool itself, which no test plants. The outputs of runs started without
    // waiting are read from the files they went to.
    static void ExpectClosedInItsForm(const std::string& output) {
        EXPECT_EQ(output.find("command line except"), std::string::npos) << output;
    }
    // No C++ qualified name ("SharedDefs::UserBreak", "std::bad_alloc")
    // reaches the console: a failure is said in words an operator reads.
    static void ExpectNoTypeName(const std::string& output) {
        const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        for (std::size_t at = output.find("::"); at != std::string::npos; at = output.find("::", at + 2)) {
            if (at == 0 || at + 2 >= output.size() || !word(output[at - 1])) continue;
            if (!word(output[at + 2]) && output[at + 2] != '~') continue;
            const std::size_t from = output.rfind('\n', at);
            const std::size_t begin = from == std::string::npos ? 0 : from + 1;
            ADD_FAILURE() << "a C++ type name in the output: " << output.substr(begin, output.find('\n', at) - begin);
            return;
        }
    }
    void TearDown() override {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(tool.Path(), fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            std::error_code statEc;
            const auto status = fs::symlink_status(path, statEc);
            if (statEc || !fs::is_regular_file(status) || name == "BurnCore" || name == "childreaper" ||
                name == "loghost" || path.extension() == ".so" || fs::file_size(path, statEc) > (16u << 20) || statEc)
                continue;
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(path.string());
            ExpectClosedInItsForm(text);
        }
    }
    // Starts the program without waiting, its output going to the file out;
    // the process id is the program's own.
    pid_t Start(const std::string& args, const char* out) const {
        return TestSupport::SpawnShell(Command(args) + " >'" + tool.Path(out) + "' 2>&1");
    }
    // One line on the board's port: the agent, and the system image burned
    // at 0x840000.
    void ConfigureBoardLine(const std::string& port) {
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                     "\n[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[control]\nexternreset = dummy\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
    }
    // Whether the board's AP flash holds system.bin at 0x40000.
    bool SystemBurned(const TestSupport::SimBoardProcess& board) const {
        const auto flash = board.Region("ap_flash");
        const std::string body = tool.Read("system.bin");
        return flash.size() >= 0x40000 + body.size() &&
               std::equal(body.begin(), body.end(), flash.begin() + 0x40000,
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    }
    // Runs args, which the image check must refuse before the board: exit
    // status 1, the line `says`, no "Burn OK!", and every file of the tool
    // folder left as it was.
    void ExpectRefusedAtImageCheck(const std::string& args, const std::string& says) const {
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(says), std::string::npos) << says << "\n" << r.output;
        EXPECT_NE(r.output.find("step image check, ret="), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Burn OK!"), std::string::npos) << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
    }
    std::string File(const char* name) const { return tool.Path(name); }
    // The last line a run printed: its closing line.
    static std::string LastLine(const std::string& output) {
        std::string text = output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    // What any run writes in the tool folder besides its outputs: the log
    // (there is no logging.conf) and the digest of the configuration it
    // loaded, the tool's own record.
    static std::set<std::string> RunRecords() { return {"logging_output.log", "cfg.digest"}; }
    // A draw-mode package configuration for the stand-in extractor, and a
    // package of three images for it.
    void WriteDrawPackage() const {
        tool.Write("config.ini", std::string("[config]\nlinenum = 1\n"
                                             "[package_info]\npkgflag = 1\npkg_extract_exe = ") +
                                     PKG_STANDIN +
                                     "\narg_pkg_path_val = fw.pkg\n"
                                     "[bootloader]\nblpath = out/bl.bin\nburnaddr = 0x800000\n"
                                     "[system]\nsyspath = out/sys.bin\nburnaddr = 0x810000\n"
                                     "[cp_system]\ncp_syspath = out/cp.bin\nburnaddr = 0x8800000\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n");
        tool.Write("fw.pkg", R"({"version": "110", "images": [
            {"type": "BL", "file": "bl.bin", "addr": 8388608, "data": "bootloader bytes"},
            {"type": "AP", "file": "sys.bin", "addr": 8454144, "data": "system bytes"},
            {"type": "CP", "file": "cp.bin", "addr": 142606336, "data": "cp bytes"}]})");
    }

    TestSupport::TempDir tool;
};

} // namespace BurnCore::Testing
