// A configuration load that refuses a value ends the command line with a
// closing line that carries the cause (section, key and value, as the
// refusing line says it) and what to do about it, not the bare code.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "SharedDefs/StrFormat.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/ReaperSwap.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

// Adds nothing to CmdLineProgram; every test below uses its tool folder, Run and LastLine.
class LoadRefusalCli : public CmdLineProgram {};

// Each row writes its own config.ini and runs "genimghd system". The run must exit with status 1.
// The refusing line's cause must appear somewhere in the output. The last line must carry the
// code, the same cause in parentheses, then "; " and the hint.
TEST_F(LoadRefusalCli, TheClosingLineSaysTheRefusedValueAndWhatToDo) {
    const std::string lines = "[config]\nlinenum = 2\nline_0_com = /dev/nosuchport0\n";
    // Appended to every row so that the storage layout itself passes the load and only the row's
    // own key is refused.
    const std::string storage = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    struct Row {
        const char* name;
        std::string config;
        int code;
        std::string cause;
        std::string hint;
        bool cjkMarker = false; // CJK paths allowed: main images must end in ".bin"
    };
    // Most rows expect code 0x2; the shared port expects 0x2005. The baud row starts from its own
    // [config] with linenum = 1 instead of the shared base.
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
    // config.ini is rewritten per row, so no row's faulty value carries into the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", row.config);
        // The marker file is never removed, but only the last row sets cjkMarker, so no earlier
        // row runs with it present.
        if (row.cjkMarker) tool.Write("flhtool_chinese_test.cfg", "");
        // Every row runs the same command, so the rows differ only in what the load meets.
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(row.cause), std::string::npos) << "the refusing line\n" << r.output;
        // %08x pads the code to eight hex digits: 0x2005 gives "ret=0x00002005 (". find is used
        // rather than ends_with, so text after the hint would still pass here.
        EXPECT_NE(LastLine(r.output).find(SharedDefs::StrFormat("command line finished, ret=0x%08x (", row.code) +
                                          row.cause + "); " + row.hint),
                  std::string::npos)
            << r.output;
    }
}


// The refusals of the configuration's text, the package keys, the product
// file and the configuration file itself: each closing line carries what
// was refused (section, key and value, or the file and its fault) and what
// to write.
TEST_F(LoadRefusalCli, TheClosingLineSaysWhatTheFileOrPackageKeysLack) {
    // Key files for the mistyped-key and mistyped-section rows, so that the missing blpath is the
    // one refusal those rows meet.
    const std::string security = "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n";
    const std::string storage = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    struct Row {
        const char* name;
        std::string config; // config.ini
        std::string args;
        int code;
        std::string cause;
        std::string hint;
        // The default product file has an empty product list. Only the product row replaces it,
        // with a number.
        std::string product = "{\"product_sets\": []}";
    };
    // The full path the causes quote. The empty-file, pasted-block and mistyped-section rows
    // expect it verbatim, the pasted block with ":9" for the line where the second [bootloader]
    // stands.
    const std::string cfg = tool.Path("config.ini");
    // Codes differ by where the refusal arises: 0x1126 regeneration state, 0x2 package switch,
    // 0x1001 product file and repeated section, 0x1000 missing image file or link loop.
    const Row rows[] = {
        {"regeneration state that is none", "[package_info]\npkg_inicfg_regened_state = sideways\n" + storage,
         "genimghd system", 0x1126,
         "invalid config, section[package_info] option[pkg_inicfg_regened_state] value \"sideways\" is not a "
         "regeneration state",
         "write [package_info] pkg_inicfg_regened_state as initial_no_change, backward_restored or forward_regened, "
         "or leave it out (the package runs set it themselves)"},
        {"package switch neither 0 nor 1", "[package_info]\npkgflag = 2\n" + storage, "pkg2img", 0x2,
         "Pkg2Img needs package mode: [package_info] pkgflag is \"2\", read as 0",
         "set pkgflag = 1 under [package_info] (only 1 turns package mode on), with arg_pkg_path_val naming the "
         "package"},
        {"product file whose product list is a number", "[system]\nsyspath = system.bin\n" + storage,
         "genimghd system", 0x1001, tool.Path("PRMgrCfg.json") + ": \"product_sets\" is not an array",
         "write \"product_sets\" as an array of objects: [{...}, ...], or [] for none", "{\"product_sets\": 5}"},
        {"package block pasted whole",
         "[config]\nlinenum = 1\n[bootloader]\nblpath = bl.bin\n[system]\nsyspath = system.bin\n"
         "[package_info]\npkgflag = 1\n[bootloader]\nblpath = out/bl.bin\n" + storage,
         "genimghd system", 0x1001, cfg + ":9: section [bootloader] given twice",
         "give each section once: set the keys in the section that stands there already (a block pasted in must "
         "not repeat a section of the file)"},
        {"empty configuration", "", "genimghd bootloader", 0x1000,
         "genimghd bootloader: no image file is configured: " + cfg + " holds no section, so no [bootloader] blpath",
         "check that " + cfg + " is the configuration meant (it is empty), then write blpath = <the image file> "
         "under [bootloader] in " + cfg},
        {"mistyped key", "[bootloader]\nblpth = bl.bin\n" + security + storage, "genimghd bootloader", 0x1000,
         "genimghd bootloader: no image file is configured: [bootloader] has no blpath (blpth stands there: a "
         "typo?)",
         "rename blpth to blpath under [bootloader]"},
        {"mistyped section", "[bootlaoder]\nblpath = bl.bin\n" + security + storage, "genimghd bootloader", 0x1000,
         "genimghd bootloader: no image file is configured: " + cfg +
             " has no [bootloader] ([bootlaoder] stands there: a typo?)",
         "rename [bootlaoder] to [bootloader]"},
        {"configuration named through a link loop", "", "--cfgfile loop.ini genimghd system", 0x1000,
         "cfgfile(loop.ini) is a link loop (its symbolic links lead back to themselves)",
         "point the symbolic link (or the name given) at the file itself"},
    };
    // Made once before the loop: loop.ini in the tool folder is a symbolic link to itself. Only
    // the last row names it, through --cfgfile.
    fs::create_symlink("loop.ini", tool.Path("loop.ini"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", row.config);
        // Rewritten each row, so the product row's number list is back to [] for every later row.
        tool.Write("PRMgrCfg.json", row.product);
        const auto r = Run(row.args);
        EXPECT_EQ(r.status, 1) << r.output;
        // Built exactly as in the first test, from the row's code, cause and hint.
        const std::string closing =
            SharedDefs::StrFormat("command line finished, ret=0x%08x (", row.code) + row.cause + "); " + row.hint;
        const std::string last = LastLine(r.output);
        // Stricter than the first test: the closing text must be the tail of the last line, with
        // nothing after the hint.
        EXPECT_TRUE(last.size() >= closing.size() && last.ends_with(closing)) << closing << "\n" << r.output;
    }
}

// A byte-order mark before logging.conf's first section is read past, as
// config.ini's reader reads past it: the run logs to the outputs the file
// names, not to the default ones.
TEST_F(LoadRefusalCli, ALoggingConfigurationWithAByteOrderMarkGivesTheRunItsOwnOutputs) {
    // The three leading bytes are the UTF-8 byte-order mark, placed right before [root]. The file
    // names one handler, "own", writing to own.log.
    tool.Write("logging.conf", "\xEF\xBB\xBF[root]\nlevel = DEBUG\nhandlers = own\n"
                               "[handler_own]\nkind = file\nfilename = own.log\nmode = w\n");
    // The exit status is not checked; only where the run's log went matters here.
    const auto r = Run("genimghd system");
    // No notice of the default log set-up may appear in the output.
    EXPECT_EQ(r.output.find("set default log"), std::string::npos) << r.output;
    // The default output file must not exist.
    EXPECT_FALSE(fs::exists(tool.Path("logging_output.log"))) << "the default output";
    ASSERT_TRUE(fs::exists(tool.Path("own.log")));
    // own.log must hold the run's own command name, which shows the file's handler really received
    // the log.
    EXPECT_NE(tool.Read("own.log").find("genimghd"), std::string::npos) << tool.Read("own.log");
}

// A command's own refusal of what it was given or of a configured value
// ends with a closing line that carries the cause and what to do, not the
// bare code with the cause only on a line above it.
TEST_F(LoadRefusalCli, ACommandsRefusalClosesWithItsCauseAndWhatToDo) {
    namespace fs = std::filesystem;
    TestSupport::PtyPair pty;
    // Holds the reaper program that StartFailingReaper builds for the last row.
    TestSupport::TempDir scratch;
    const std::string line0 = "[config]\nlinenum = 1\nline_0_com = " + pty.SlavePath() + "\n";
    const std::string bootld2 = "[bootld2]\nblpath = bootloader2.bin\nburnaddr = 0x810000\n";
    const std::string apOnly = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    // Files the burn rows' configurations rely on, written once for all rows.
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("bootloader2.bin", std::string(4096, 'b'));
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::string args;
        // Checked in order, so a part found only before the previous one still counts as lacking.
        std::vector<std::string> closing; // in the last line, in this order
    };
    // Each row's setup runs just before its command, and rows run in array order, so a row's setup
    // may overwrite files an earlier row wrote.
    const Row rows[] = {
        {"an eFuse image named over the XML it is made from",
         [&] {
             // Only the XML's content is checked, after the loop, to see it survived the run.
             tool.Write("efuse_config.xsd", "<xs:schema/>");
             tool.Write("efuse_config.xml", "<efuse-config/>");
         },
         "otpbuilder -o efuse_config.xml", // -s and -m left at their defaults
         {"command line finished, ret=0x00000002 (efuse_config.xml is the eFuse XML efuse_config.xml: the eFuse "
          "image never replaces it); name "
          "another file: this one is an input of the run and is never overwritten"}},
        // The flag asks for the head address of a secure head made elsewhere;
        // the tool's own head carries the normal mark in its place.
        {"the tool's own second bootloader head checked for a head address",
         [&] {
             // A configuration just for making the second bootloader's head with genimghd.
             tool.Write("config.ini", "[config]\nlinenum = 1\n" + bootld2 +
                                          "[control]\nbootloader2_support = 1\n" + apOnly);
             const auto made = Run("genimghd bootld2");
             // A fatal assertion inside the lambda returns only from the lambda. The row's command
             // still runs afterwards, and its failure shows in the closing check.
             ASSERT_EQ(made.status, 0) << made.output;
             tool.Write("config.ini", line0 + "[bootloader]\nblloadskip = 1\n" + bootld2 +
                                          "headpath = bootloader2_head.bin\nheadaddr_check_flag = 1\n"
                                          "[control]\nbootloader2_support = 1\nexternreset = dummy\n" +
                                          apOnly);
         },
         "burnone bootld2",
         {"step image check, ret=0x1001 (bootld2 head file ",
          "bootloader2_head.bin: head address 0x80000000 invalid, [bootld2] headaddr_check_flag = 1 asks for one); "
          "the flag is for secure heads made elsewhere: set [bootld2] headaddr_check_flag = 0 for a head genimghd "
          "made, or give a head whose head address is a non-zero multiple of 0x100 below 0x80000000"}},
        // The reaper inherits the tool's descriptor limit: a start past it is
        // the limit's fault, which waiting does not lift.
        {"the external reset's start past this process's open-file limit",
         [&] {
             // externreset = true makes the burn start the external reset through childreaper.
             tool.Write("config.ini", line0 + "[bootloader]\nblloadskip = 1\n"
                                              "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                              "[control]\nexternreset = true\n" +
                                          apOnly);
             // The reaper built to fail its start with EMFILE is copied over the tool's
             // childreaper, replacing any copy already there.
             fs::copy_file(TestSupport::StartFailingReaper(scratch, EMFILE), tool.Path("childreaper"),
                           fs::copy_options::overwrite_existing);
         },
         "burn",
         {"step board reset, ret=0x2302 (the tool's process reached its own limit of open files (Too many open "
          "files)); raise that limit (ulimit -n)"}},
    };
    // Unlike the earlier tests, the rows here give several parts of the last line instead of one
    // cause and one hint.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.setup();
        const auto r = Run(row.args);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string last = LastLine(r.output);
        std::size_t at = 0;
        for (const std::string& part : row.closing) {
            // Searching from the end of the previous part keeps the parts in their given order.
            at = last.find(part, at);
            if (at == std::string::npos) {
                ADD_FAILURE() << "the closing line lacks: " << part << "\n" << r.output;
                // After the first lacking part the rest are not checked, so one row reports one
                // failure.
                break;
            }
            at += part.size();
        }
    }
    // Checked once after all rows: the otpbuilder row's -o naming the XML left the XML's content
    // as written.
    EXPECT_EQ(tool.Read("efuse_config.xml"), "<efuse-config/>");
}

// The storage layout is checked by the load: a layout the board cannot use
// ends the command before anything else, and the closing line names the key
// and value (both windows for an overlap) and what to write.
TEST_F(LoadRefusalCli, AStorageLayoutRefusalClosesWithItsKeyValueAndRemedy) {
    const std::string lines = "[config]\nlinenum = 1\nline_0_com = /dev/nosuchport0\n";
    // Lists both flashes so the CP window is checked against the AP window.
    const std::string apcp = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n";
    struct Row {
        const char* name;
        std::string storage;
        const char* command;
        int code;
        std::string cause;
        std::string hint;
    };
    // CP base 0x900000 plus size 0x100000 ends at 0xa00000, inside the AP window
    // 0x800000-0xc00000. The hint's 0x700000 is the AP start minus the CP size. Past 4 GiB:
    // 0xfff00000 + 0x200000 = 0x100100000, and 0xffe00000 is 0x100000000 - 0x200000. The burn row
    // checks only the start of the cause and the hint.
    const Row rows[] = {
        {"CP window inside the AP window", apcp + "cp_flash_base_addr = 0x900000\n", "genimghd system", 0x2,
         "invalid config, section[storage_cfg]: the CP flash window 0x900000-0xa00000 (option[cp_flash_base_addr] "
         "0x900000, option[cp_flash_size] 0x100000) overlaps the AP flash window 0x800000-0xc00000 "
         "(option[ap_flash_size] 0x400000)",
         "give [storage_cfg] cp_flash_base_addr 0xc00000 or above or 0x700000 or below, so that the windows do not "
         "meet, or make [storage_cfg] ap_flash_size smaller"},
        {"the same for a burn", apcp + "cp_flash_base_addr = 0x900000\n", "burn", 0x2,
         "the CP flash window 0x900000-0xa00000", "give [storage_cfg] cp_flash_base_addr 0xc00000 or above"},
        {"CP window past 4 GiB", apcp + "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n", "burn", 0x2,
         "invalid config, section[storage_cfg]: the CP flash window 0xfff00000-0x100100000 "
         "(option[cp_flash_base_addr] 0xfff00000, option[cp_flash_size] 0x200000) ends past 4 GiB",
         "give [storage_cfg] cp_flash_base_addr 0xffe00000 or below, or make [storage_cfg] cp_flash_size smaller"},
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
    // Every row uses the same lines and system image; only the storage section and the command
    // vary.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", lines + "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n" + row.storage);
        // Snapshot of the tool folder before the run. The comparison below, given RunRecords(),
        // must come out empty to show the refused command wrote nothing.
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(row.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{})
            << "the command wrote before the load refused it";
        const std::string last = LastLine(r.output);
        // The cause is searched for only from here on, so a cause printed earlier in the last line
        // does not satisfy the check.
        const std::size_t closing = last.find(SharedDefs::StrFormat("command line finished, ret=0x%08x (", row.code));
        ASSERT_NE(closing, std::string::npos) << r.output;
        EXPECT_NE(last.find(row.cause, closing), std::string::npos) << last;
        // The hint may stand anywhere after a "); " in the last line; its position relative to the
        // cause is not checked.
        EXPECT_NE(last.find("); " + row.hint), std::string::npos) << last;
        // Nothing above reads as a cause of its own.
        EXPECT_EQ(r.output.find("storage_config_source 1 unvalid"), std::string::npos) << r.output;
    }
}

} // namespace
