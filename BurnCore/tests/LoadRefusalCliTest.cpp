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

// The storage layout is checked by the load: a layout the board cannot use
// ends the command before anything else, and the closing line names the key
// and value (both windows for an overlap) and what to write.
TEST_F(LoadRefusalCli, AStorageLayoutRefusalClosesWithItsKeyValueAndRemedy) {
    const std::string lines = "[config]\nlinenum = 1\nline_0_com = /dev/nosuchport0\n";
    const std::string apcp = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n";
    struct Row {
        const char* name;
        std::string storage;
        const char* command;
        int code;
        std::string cause;
        std::string hint;
    };
    const Row rows[] = {
        {"CP window inside the AP window", apcp + "cp_flash_base_addr = 0x900000\n", "genimghd system", 0x2,
         "invalid config, section[storage_cfg]: the CP flash window 0x900000-0xa00000 (option[cp_flash_base_addr] "
         "0x900000, option[cp_flash_size] 0x100000) overlaps the AP flash window 0x800000-0xc00000 "
         "(option[ap_flash_size] 0x400000)",
         "give [storage_cfg] cp_flash_base_addr 0xc00000 or above or 0x700000 or below, so that the windows do not "
         "meet, or make [storage_cfg] ap_flash_size smaller"},
        {"the same for a burn", apcp + "cp_flash_base_addr = 0x900000\n", "burn", 0x2,
         "the CP flash window 0x900000-0xa00000", "give [storage_cfg] cp_flash_base_addr 0xc00000 or above"},
        {"unknown storage", "[storage_cfg]\nopt_storage_list = ap_flash tape\n", "genimghd system", 0x2,
         "invalid config, section[storage_cfg] option[opt_storage_list] value \"ap_flash tape\": \"tape\" is not a "
         "storage",
         "write [storage_cfg] opt_storage_list as the board's storages separated by blanks: ap_flash, cp_flash, and "
         "EF or EFID with two digits for an external storage"},
        {"unknown image", "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = nosuchimage\n",
         "genimghd system", 0x2,
         "invalid config, section[storage_cfg] option[ap_flash_spec_images] value \"nosuchimage\": \"nosuchimage\" "
         "is not an image",
         "write [storage_cfg] ap_flash_spec_images as image names separated by blanks"},
        {"AP flash size 0", "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_size = 0\n", "genimghd system",
         0x2, "invalid config, section[storage_cfg] option[ap_flash_size] value 0x0 leaves no AP flash window",
         "give [storage_cfg] ap_flash_size the AP flash's size in whole MB (0x400000 for 4 MB)"},
        {"external storage name", "[storage_cfg]\nopt_storage_list = ap_flash\next_stor_info = NAME:EF01\n",
         "genimghd system", 0x3f,
         "invalid config, section[storage_cfg] option[ext_stor_info] value \"NAME:EF01\": BASE_LNA is missing",
         "write each item of [storage_cfg] ext_stor_info as NAME:<EF, or EFID and two digits>,BASE_LNA:<hex>,"
         "BASE_SIZE:<hex>, items separated by \";\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", lines + "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n" + row.storage);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(row.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{})
            << "the command wrote before the load refused it";
        const std::string last = LastLine(r.output);
        const std::size_t closing = last.find(SharedDefs::StrFormat("command line finished, ret=0x%08x (", row.code));
        ASSERT_NE(closing, std::string::npos) << r.output;
        EXPECT_NE(last.find(row.cause, closing), std::string::npos) << last;
        EXPECT_NE(last.find("); " + row.hint), std::string::npos) << last;
        // Nothing above reads as a cause of its own.
        EXPECT_EQ(r.output.find("storage_config_source 1 unvalid"), std::string::npos) << r.output;
    }
}

} // namespace
