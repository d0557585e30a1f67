#include "SharedDefs/ToolOwnFiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ToolFolder.h"
#include "TestSupport/Files.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The door's refusal of a file no role may write onto the tool's own files.
std::string ToolFileClash(const std::string& output, const SharedDefs::ParaArgs& args) {
    return SharedDefs::OutputRefusal({output, SharedDefs::OutputRole::KeySource, "", &args, {}});
}

class ToolOwnFiles : public ::testing::Test {
protected:
    ToolOwnFiles() : saved(SharedDefs::GetToolDirOverride()) { SharedDefs::SetToolDir(tool.Path()); }
    ~ToolOwnFiles() override { SharedDefs::SetToolDir(saved); }
    std::string Program(const std::string& name, fs::perms perms) {
        fs::create_directories(fs::path(tool.Path(name)).parent_path());
        TestSupport::WriteFile(tool.Path(name), "\x7f" "ELF");
        fs::permissions(tool.Path(name), perms);
        return tool.Path(name);
    }

    TestSupport::TempDir tool;
    TestSupport::TempDir elsewhere;
    std::optional<std::string> saved;
    SharedDefs::ParaArgs args;
};

TEST_F(ToolOwnFiles, EveryOwnFileIsRefusedByAnyName) {
    args.cfgfile = elsewhere.Path("my.ini");
    args.prmgrcfg_path = tool.Path("PRMgrCfg.json");
    args.xmlfile = elsewhere.Path("fuses.xml");
    args.xsdfile = elsewhere.Path("fuses.xsd");
    TestSupport::WriteFile(args.cfgfile, "[config]\n");
    fs::create_symlink(args.cfgfile, elsewhere.Path("link.ini"));
    const std::string exe = Program("BurnCore", fs::perms::owner_all);
    // A program in its place, whatever its mode; a library in the tool
    // folder, whether this process loaded it or not (another program of the
    // tool does).
    const std::string probe = Program("romprobe_test", fs::perms::owner_read | fs::perms::owner_write);
    const std::string lib = Program("libSharedDefs.so.1", fs::perms::owner_read | fs::perms::owner_write);
    const std::string otp = Program("OtpKit/OtpBuilder", fs::perms::owner_all);
    // A program by another name: the same file.
    fs::create_hard_link(Program("childreaper", fs::perms::owner_all), elsewhere.Path("reaper.log"));
    // The program running and a library it loaded, whatever their folder.
    Dl_info loaded{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&SharedDefs::ToolPrograms), &loaded), 0);
    const std::string library = fs::canonical(loaded.dli_fname).string();
    const std::string running = fs::read_symlink("/proc/self/exe").string();
    const struct {
        std::string output;
        const char* is; // "" for none
    } cases[] = {
        {args.cfgfile, "the configuration in use"},
        {elsewhere.Path("link.ini"), "the configuration in use"},
        {tool.Path("config.ini"), "the configuration"}, // not there yet: still the tool's
        {tool.Path("sub/../PRMgrCfg.json"), "the product file"},
        {tool.Path("logging.conf"), "the logging configuration"},
        {args.xmlfile, "the eFuse XML"},
        {tool.Path("efuse_config.xml"), "the eFuse XML"},
        {tool.Path("efuse_config.xsd"), "the eFuse schema"},
        {exe, "a program or library of the tool"},
        {probe, "a program or library of the tool"},
        {otp, "a program or library of the tool"},
        {elsewhere.Path("reaper.log"), "a program or library of the tool"},
        {library, "a program or library of the tool"},
        {running, "a program or library of the tool"},
        {lib, "a program or library of the tool"},
        {tool.Path("libretto.txt"), ""},
        {tool.Path("data.bin"), ""},
        {tool.Path("new.so.bak.txt"), ""},
        {elsewhere.Path("BurnCore"), ""},
    };
    fs::create_directory(tool.Path("sub"));
    TestSupport::WriteFile(tool.Path("data.bin"), "data");
    TestSupport::WriteFile(tool.Path("new.so.bak.txt"), "data");
    TestSupport::WriteFile(tool.Path("libretto.txt"), "data");
    TestSupport::WriteFile(elsewhere.Path("BurnCore"), "a copy elsewhere");
    fs::permissions(elsewhere.Path("BurnCore"), fs::perms::owner_all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string clash = ToolFileClash(c.output, args);
        if (*c.is == '\0') {
            EXPECT_EQ(clash, "");
            continue;
        }
        EXPECT_EQ(clash.rfind(c.output + " is " + c.is, 0), 0u) << clash;
    }
}

// A host that sets a tool folder of its own keeps the libraries' folder's
// files too: the reaper and the programs beside the library, and the logging
// configuration read there at load, are the tool's as much as those of the
// folder it set; the set has each folder once.
TEST_F(ToolOwnFiles, TheLibrariesFolderStaysTheToolsWithAFolderSet) {
    SharedDefs::SetToolDir(std::nullopt);
    const std::string libraries = SharedDefs::ToolFolder();
    EXPECT_EQ(SharedDefs::ToolFolders(), std::vector<std::string>{libraries});
    SharedDefs::SetToolDir(libraries);
    EXPECT_EQ(SharedDefs::ToolFolders(), std::vector<std::string>{libraries});
    SharedDefs::SetToolDir(tool.Path());
    EXPECT_EQ(SharedDefs::ToolFolders(), (std::vector<std::string>{libraries, tool.Path()}));

    ASSERT_TRUE(fs::exists(libraries + "/childreaper")) << "the reaper is built beside the library";
    const struct {
        std::string output;
        const char* is;
    } cases[] = {
        {libraries + "/childreaper", "a program or library of the tool"},
        {libraries + "/logging.conf", "the logging configuration"},
        {libraries + "/config.ini", "the configuration"},
        {Program("BurnCore", fs::perms::owner_all), "a program or library of the tool"},
        {tool.Path("logging.conf"), "the logging configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string clash = ToolFileClash(c.output, args);
        EXPECT_EQ(clash.rfind(c.output + " is " + c.is, 0), 0u) << clash;
    }
    EXPECT_EQ(ToolFileClash(elsewhere.Path("run.log"), args), "");
}

} // namespace
