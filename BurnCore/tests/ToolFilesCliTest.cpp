// A package run of the command line never copies an image onto one of the
// tool's own files, whichever image file of the configuration names it: the
// run ends with the refusal before any copy, and every file keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CmdLineProgram.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::Replace;

TEST_F(CmdLineProgram, Pkg2imgOntoAFileOfTheToolCopiesNothing) {
    WriteDrawPackage();
    const std::string draw = tool.Read("config.ini");
    tool.Write("efuse_config.xml", "<efuse-config/>");
    tool.Write("efuse_config.xsd", "<schema/>");
    const std::string sys = "syspath = out/sys.bin", cp = "cp_syspath = out/cp.bin", bl = "blpath = out/bl.bin";
    const struct {
        const std::string& line; // the draw configuration's line that names the file instead
        const char* key;
        const char* name;
        const char* is;
    } cases[] = {
        {sys, "system[syspath]", "config.ini", "is the configuration in use"},
        {sys, "system[syspath]", "PRMgrCfg.json", "is the product file"},
        {cp, "cp_system[cp_syspath]", "logging.conf", "is the logging configuration"},
        {bl, "bootloader[blpath]", "efuse_config.xml", "is the eFuse XML"},
        {sys, "system[syspath]", "efuse_config.xsd", "is the eFuse schema"},
        {sys, "system[syspath]", "BurnCore", "is a program or library of the tool"},
        {cp, "cp_system[cp_syspath]", "libBurnCore.so", "is a program or library of the tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Write("config.ini", Replace(draw, c.line, c.line.substr(0, c.line.find('=') + 2) + c.name));
        const bool present = fs::exists(File(c.name));
        const std::string before = present ? tool.Read(c.name) : "";
        const auto r = Run("pkg2img");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("PkgSyncOneBin refused, ") + c.key + ": "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.is), std::string::npos) << r.output;
        EXPECT_EQ(present ? tool.Read(c.name) : "", before);
        EXPECT_EQ(fs::exists(File(c.name)), present);
        for (const char* target : {"out/bl.bin", "out/sys.bin", "out/cp.bin"})
            EXPECT_FALSE(fs::exists(File(target))) << target << " was copied";
    }
}

} // namespace
