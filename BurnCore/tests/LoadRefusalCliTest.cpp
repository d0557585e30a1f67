// A configuration load that refuses a value ends the command line with a
// closing line that carries the cause (section, key and value, as the
// refusing line says it) and what to do about it, not the bare code.
#include <gtest/gtest.h>

#include <string>

#include "CmdLineProgram.h"
#include "SharedDefs/StrFormat.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

class LoadRefusalCli : public CmdLineProgram {
protected:
    // The last line the run printed.
    static std::string LastLine(const std::string& output) {
        std::string text = output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
};

TEST_F(LoadRefusalCli, TheClosingLineSaysTheRefusedValueAndWhatToDo) {
    const std::string lines = "[config]\nlinenum = 2\nline_0_com = /dev/nosuchport0\n";
    const std::string storage = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    struct Row {
        const char* name;
        std::string config;
        int code;
        std::string cause;
        std::string hint;
        bool cjkMarker = false; // CJK paths allowed: main images must end in ".bin"
    };
    const Row rows[] = {
        {"unreadable number", lines + "[system]\nsyspath = system.bin\nburnaddr = 0xzz\n" + storage, 0x2,
         "invalid config, section[system] option[burnaddr] value \"0xzz\" is not a hexadecimal number",
         "write [system] burnaddr as a hexadecimal number"},
        {"number wider than 32 bits", lines + "[control]\ndetcnt = 4294967296\n" + storage, 0x2,
         "invalid config, section[control] option[detcnt] value 4294967296 does not fit 32 bits",
         "give [control] detcnt a value from 0 to 0xFFFFFFFF"},
        {"value its field cannot carry", "[config]\nlinenum = 1\nbaud = 0\n" + storage, 0x2,
         "invalid config, section[config] option[baud] value 0 does not fit the field it is sent in (baud rate): 1 "
         "to 2147483647",
         "give section[config] option[baud] a value from 1 to 2147483647"},
        {"no detection attempt", lines + "[control]\ndetect = 1\ndetcnt = 0\n" + storage, 0x2,
         "invalid config, section[control] option[detcnt] value 0: detect 1 needs at least one attempt",
         "give [control] detcnt 1 or more"},
        {"bootloader forbidden without secure download",
         lines + "[control]\nforbid_burn_imgbl1 = 1\n[bootloader]\nblloadskip = 1\n" + storage, 0x2,
         "LoadPara fail, bl1_sec_dld_support(0), but forbid_burn_imgbl1  configured 1",
         "set [control] bl1_sec_dld_support = 1, or forbid_burn_imgbl1 = 0"},
        {"version that is no number", lines + "[control]\nrom_version = v2\n" + storage, 0x2,
         "invalid config, rom_version: \"v2\" is not a hexadecimal version",
         "write [control] rom_version as hexadecimal numbers (a list separated by \";\")"},
        {"two lines on one port", lines + "line_1_com = /dev/nosuchport0\n" + storage, 0x2005,
         "invalid config, line_1_com: portname /dev/nosuchport0 config more than once",
         "give each line a port of its own (line_<n>_com under [config])"},
        {"image not ending in .bin", lines + "[system]\nsyspath = system.img\n" + storage, 0x2,
         "section[system] option[syspath] value \"system.img\" does not end in \".bin\"",
         "give [system] syspath the name of a file ending in \".bin\"", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", row.config);
        if (row.cjkMarker) tool.Write("flhtool_chinese_test.cfg", "");
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(row.cause), std::string::npos) << "the refusing line\n" << r.output;
        EXPECT_NE(LastLine(r.output).find(SharedDefs::StrFormat("command line finished, ret=0x%08x (", row.code) +
                                          row.cause + "); " + row.hint),
                  std::string::npos)
            << r.output;
    }
}

} // namespace
