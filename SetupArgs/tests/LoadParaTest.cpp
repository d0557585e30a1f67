// Whole loads of fixture configuration files: golden records, clamps,
// coherence refusals and the faults that must refuse a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "LoadRecordText.h"
#include "LoadTestSupport.h"
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "TestSupport/NestedReferences.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/ProductFile.h"

using namespace SetupArgs;
using namespace cfgload_test;
using SharedDefs::ParaArgs;

namespace {

const std::string kData = DataPath("cfgload");


ParaArgs FreshArgs(const std::string& cfg) {
    ParaArgs a;
    a.cfgfile = cfg;
    a.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    a.tLdCallPara->SetInterEmptyAssPara();
    return a;
}

int Load(ParaArgs& a) {
    TestSupport::EnsureProductManagerFile();
    if (!a.cfgfile.empty()) SetTopCfgFile(a.cfgfile);
    return LoadParaToArgs(a);
}

class LoadPara : public ::testing::Test {
protected:
    TempDir dir;
    void TearDown() override { Para().setOn(); }
    std::string Write(const std::string& text) { return dir.Write("config.ini", text); }
};

// Loads a fixture and compares the record with <name>.expected; with
// CFGLOAD_REGEN set, writes the expected file instead.
void CheckGolden(const std::string& name) {
    ParaArgs a = FreshArgs(kData + "/" + name + ".ini");
    ASSERT_EQ(Load(a), 0) << name;
    const std::string text = RecordText(a, GetPyExeScriptDir(), kData);
    const std::string expected = kData + "/" + name + ".expected";
    if (std::getenv("CFGLOAD_REGEN")) WriteFile(expected, text);
    EXPECT_EQ(text, ReadString(expected)) << name;
}

// Puts the values that a load keeps when their key is absent back to those of
// a fresh process, so the golden files do not depend on earlier tests.
void ResetKeptValues(const TempDir& dir) {
    for (const char* text :
         {"[security]\nuse_key_union = 1\nkeyfile =\nkeyfilebl =\ncurve_type = curve_256\n"
          "[control]\ndld_upg_connwait_100ms_cnt = 5\ndld_upg_ctrlwait_100ms_cnt = 10\n"
          "pr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\nboard_ctl_para_en = 1\n",
          "[security]\nuse_key_union = 0\n[control]\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 0\n"
          "board_ctl_para_en = 0\n",
          "[control]\n"}) {
        ParaArgs a = FreshArgs(dir.Write("reset.ini", text));
        ASSERT_EQ(Load(a), 0);
    }
}

TEST_F(LoadPara, GoldenRecordsOfFixtureFiles) {
    ResetKeptValues(dir);
    for (const char* name : {"absent", "full", "security_empty"}) CheckGolden(name);
}

// The documented sample loads and gives the same record as a file without
// any of its keys set, apart from the line it configures.
TEST_F(LoadPara, SampleConfigurationLoads) {
    ParaCapture cap;
    ParaArgs a = FreshArgs(fs::weakly_canonical(DataPath("../../../config/config.ini")).string());
    ASSERT_EQ(Load(a), 0);
    EXPECT_TRUE(cap.Error().empty());
    EXPECT_TRUE(cap.Warn().empty());
    ASSERT_EQ(a.lineconfig->tLineList.size(), 1u);
    EXPECT_EQ(a.agbaud, 1500000);
    EXPECT_EQ(a.ghash, 2);
    EXPECT_EQ(a.max_preamble_cnt, 16);
}

TEST_F(LoadPara, ClampLinesAreErrors) {
    ParaCapture cap;
    ParaArgs a = FreshArgs(kData + "/full.ini");
    ASSERT_EQ(Load(a), 0);
    for (const char* line : {"agbaud too big 3200001, set to 3200000", "max_preamble_cnt too small 7, set to 8",
                             "msg_waittime too large 6, set to 5", "prempt_detect_time too large 61, set to 6",
                             "invalid config, line_2_com: portname "})
        EXPECT_TRUE(cap.Has(Journal::Level::Error, line)) << line;
}

struct BaudCase {
    const char* agbaud;
    int64_t want;
};

TEST_F(LoadPara, AgentBaudClamp) {
    for (const BaudCase& c : {BaudCase{"3200000", 3200000}, BaudCase{"0", 1500000}, BaudCase{"1", 115200},
                              BaudCase{"115199", 115200}, BaudCase{"4294967295", 3200000}, BaudCase{"115200", 115200}}) {
        ParaArgs a = FreshArgs(Write(std::string("[config]\nagbaud = ") + c.agbaud + "\n"));
        ASSERT_EQ(Load(a), 0);
        EXPECT_EQ(a.agbaud, c.want) << c.agbaud;
    }
}

struct RefuseCase {
    const char* name;
    std::string text;
    int code;
    std::string errorLine;
};

class LoadParaRefusal : public LoadPara, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(LoadParaRefusal, EndsWithCodeAndErrorLine) {
    const RefuseCase& c = GetParam();
    ParaCapture cap;
    ParaArgs a = FreshArgs(Write(c.text));
    EXPECT_EQ(Load(a), c.code);
    EXPECT_TRUE(cap.Has(Journal::Level::Error, c.errorLine)) << c.errorLine;
    EXPECT_TRUE(cap.Has(Journal::Level::Error, SharedDefs::StrFormat("LoadParaToArgs failed 0x%x  ", c.code)));
    EXPECT_FALSE(a.tTransPara);
    EXPECT_FALSE(a.t_conf_diff);
}

const int PE = SharedDefs::ParameterError;

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadParaRefusal,
    ::testing::Values(
        RefuseCase{"same_port_twice", "[config]\nline_0_com = COM1\nline_2_com = COM1\n",
                   SharedDefs::LineParaPortCorruptError, "invalid config, line_2_com: portname COM1 config more than once"},
        RefuseCase{"same_assist_port_twice",
                   "[config]\nline_0_com = A\nline_0_snd_ass_com = X\nline_1_com = B\nline_1_snd_ass_com = X\n",
                   SharedDefs::LineParaPortCorruptError,
                   "invalid config, line_1_snd_ass_com: snd_ass_portname X config more than once"},
        RefuseCase{"hwid_trailing_semicolon", "[config]\nembedusb_hwid_list = 6E2F:0001;\n", PE,
                   "LoadPara embedusb_hwid_list_pair[1] failed"},
        RefuseCase{"hwid_two_colons", "[config]\nembedusb_hwid_list = 6E2F:0001:2\n", PE,
                   "LoadPara embedusb_hwid_list_pair[0] failed"},
        RefuseCase{"forbid_without_secure", "[control]\nforbid_burn_imgbl1 = 1\n", PE,
                   "LoadPara fail, bl1_sec_dld_support(0), but forbid_burn_imgbl1  configured 1"},
        RefuseCase{"forbid_without_skip", "[control]\nforbid_burn_imgbl1 = 1\nbl1_sec_dld_support = 1\n", PE,
                   "LoadPara fail, forbid_burn_imgbl1(1), but blskip not  configured 1"},
        RefuseCase{"bl2_switch_without_section", "[control]\nbootloader2_support = 1\n", PE,
                   "LoadPara bootloader2_support(1), bootld2_section_flag 0 corrupt"},
        RefuseCase{"bl2_section_without_switch", "[bootld2]\nblpath = b.bin\n", PE,
                   "LoadPara bootloader2_support(0), bootld2_section_flag 1 corrupt"},
        RefuseCase{"rom_version_not_hex", "[control]\nrom_version = 12g\n", PE,
                   "invalid config, rom_version: \"12g\" is not a hexadecimal version"},
        RefuseCase{"rom_version_empty", "[control]\nrom_version =\n", PE,
                   "invalid config, rom_version: \"\" is not a hexadecimal version"},
        RefuseCase{"append_list_trailing_semicolon", "[control]\nrom_version_append_list = 1;2;\n", PE,
                   "invalid config, rom_version_append_list: \"\" is not a hexadecimal version"},
        RefuseCase{"bl1ro_version_signed", "[control]\nbl1ro_version = -5\n", PE,
                   "invalid config, bl1ro_version: \"-5\" is not a hexadecimal version"},
        RefuseCase{"bl1ro_list_too_wide", "[control]\nbl1ro_version_append_list = 1;8000000000000000\n", PE,
                   "invalid config, bl1ro_version_append_list: \"8000000000000000\" is not a hexadecimal version"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadPara, FileThatExistsButCannotBeReadFailsTheLoad) {
    fs::create_directory(dir.Path("folder.ini"));
    ParaCapture cap;
    Para().setOff();  // even a muted logger shows the refusal
    ParaArgs a = FreshArgs(dir.Path("folder.ini"));
    EXPECT_EQ(Load(a), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(cap.Contains("IniParser read error from cfgfile(" + dir.Path("folder.ini") +
                             "), please check it: " + dir.Path("folder.ini") + " is a folder"));
}

TEST_F(LoadPara, SyntaxErrorsAndMissingFilesAreFileErrors) {
    ParaArgs dup = FreshArgs(Write("[config]\n[config]\n"));
    EXPECT_EQ(Load(dup), SharedDefs::FileCheckErr);
    ParaCapture cap;
    ParaArgs missing = FreshArgs(dir.Path("missing.ini"));
    EXPECT_EQ(LoadParaToArgs(missing), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(cap.Has(Journal::Level::Error, "LoadPara failed, cfgfile(" + dir.Path("missing.ini") + ") not exist"));
}

// A configuration of a few hundred bytes whose references would expand to
// gigabytes fails the load before any section is read, naming the file, the
// section and the key; a muted logger still shows the refusal.
TEST_F(LoadPara, ReferencesExpandingBeyondTheBoundFailTheLoad) {
    std::string text = TestSupport::NestedReferences("[config]\nlinenum = 1\n[system]\n", std::string(64, 'x'));
    text += "syspath = %(v9)s\n";
    ASSERT_LT(text.size(), 650u);
    const std::string path = Write(text);
    ParaCapture cap;
    Para().setOff();
    ParaArgs a = FreshArgs(path);
    EXPECT_EQ(Load(a), SharedDefs::FileCheckErr);
    EXPECT_TRUE(cap.Contains("IniParser read error from cfgfile(" + path + "), please check it: " + path +
                             ": [system] v4: references expand beyond 65536 bytes"));
}

TEST_F(LoadPara, LoadStepRecordIsRequiredAndCounted) {
    ParaArgs none = FreshArgs(Write("[config]\n"));
    none.tLdCallPara.reset();
    EXPECT_EQ(Load(none), SharedDefs::ParameterError);

    ParaArgs step = FreshArgs(Write("[config]\n"));
    step.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    step.tLdCallPara->SetP2ICallAssPara();
    step.tLdCallPara->SetP2IPrSelGenLdStep();
    EXPECT_EQ(Load(step), 0);
    EXPECT_EQ(Load(step), SharedDefs::ParameterError);  // one load per selection step
}

TEST_F(LoadPara, RiskySettingsAreWarnedOnEveryLoad) {
    const std::string cfg = Write("[control]\nexternreset = reboot-board.sh 3\n[test]\ntest_protocol = qa_fire\n");
    for (int i = 0; i < 2; ++i) {
        ParaCapture cap;
        ParaArgs a = FreshArgs(cfg);
        ASSERT_EQ(Load(a), 0);
        EXPECT_TRUE(cap.Has(Journal::Level::Warning,
                            "config externreset runs a shell command on every reset: reboot-board.sh 3"));
        EXPECT_TRUE(cap.Has(Journal::Level::Warning,
                            "config test_protocol active: download and loader frames are damaged on purpose"));
        EXPECT_FALSE(cap.Contains("qa_fire") && !cap.Contains("test_protocol = "))
            << "the switch text itself is not logged";
    }
}

// The time limits of the external reset command and of the extractor: whole
// seconds from 1 up; any other value is an error line and the default.
TEST_F(LoadPara, ChildTimeLimitsAreWholeSecondsFromOne) {
    struct Case {
        const char* value; // nullptr: key absent
        int64_t reset;
        int64_t extract;
    };
    for (const Case& c : {Case{nullptr, 60, 3600}, Case{"1", 1, 1}, Case{" 90 ", 90, 90}, Case{"0", 60, 3600},
                          Case{"-5", 60, 3600}, Case{"1.5", 60, 3600}, Case{"soon", 60, 3600}}) {
        ParaCapture cap;
        const std::string keys = c.value ? std::string("externreset_waittime = ") + c.value + "\n" : "";
        const std::string pkgKeys = c.value ? std::string("pkg_extract_waittime = ") + c.value + "\n" : "";
        ParaArgs a = FreshArgs(Write("[control]\n" + keys + "[package_info]\n" + pkgKeys));
        ASSERT_EQ(Load(a), 0) << (c.value ? c.value : "absent");
        EXPECT_EQ(a.externreset_waittime, c.reset) << (c.value ? c.value : "absent");
        EXPECT_EQ(a.pkg_extract_waittime, c.extract) << (c.value ? c.value : "absent");
        const bool refused = c.value && c.reset == 60;
        EXPECT_EQ(cap.Contains("invalid config, externreset_waittime"), refused) << c.value;
        EXPECT_EQ(cap.Contains("invalid config, pkg_extract_waittime"), refused) << c.value;
    }
}

TEST_F(LoadPara, ReloadOnSameRecordKeepsPreviousParseForTheDetector) {
    const std::string cfg = Write("[config]\nline_0_com = COM1\n");
    ParaArgs a = FreshArgs(cfg);
    ASSERT_EQ(Load(a), 0);
    EXPECT_EQ(a.prev_conf_parsed, a.cur_conf_parsed);
    EXPECT_EQ(a.curdigest.size(), 32u);
    Write("[config]\nline_0_com = COM2\n");
    ASSERT_EQ(Load(a), 0);
    ASSERT_NE(a.prev_conf_parsed, a.cur_conf_parsed);
    a.t_conf_diff->ConfDiffProc();
    EXPECT_EQ(a.t_conf_diff->GetConfUnmatchFlag(), 0);
    EXPECT_EQ(*a.t_conf_diff->GetLineChgInfoSet(), std::set<int64_t>{0});
}

// A failed or later load leaves what an earlier record carries alone, and the
// flash-layout values change only when the adopting code applies them.
TEST_F(LoadPara, LoadsDoNotChangeWhatAdoptedRecordsCarry) {
    const std::string cfg = Write("[config]\nline_0_com = COM1\n[control]\nrom_version_append_list = 5\n");
    ParaArgs adopted = FreshArgs(cfg);
    ASSERT_EQ(Load(adopted), 0);
    const auto flash = SharedDefs::CurrentFlashLayout();

    Write("[config]\nline_0_com = COM7\nline_1_com = COM8\n[control]\nrom_version = zz\n");
    ParaArgs failed = FreshArgs(cfg);
    EXPECT_EQ(Load(failed), SharedDefs::ParameterError);
    Write("[config]\nline_0_com = COM9\n");
    ParaArgs later = FreshArgs(cfg);
    ASSERT_EQ(Load(later), 0);

    ASSERT_EQ(adopted.lineconfig->tLineList.size(), 1u);
    EXPECT_EQ(adopted.lineconfig->tLineList[0]->port, "COM1");
    EXPECT_EQ(adopted.tTransPara->GetAssoPara().rom_version_int_append_list, std::vector<int64_t>{5});
    EXPECT_EQ(later.lineconfig->tLineList[0]->port, "COM9");
    const auto now = SharedDefs::CurrentFlashLayout();
    EXPECT_EQ(now.ap_flash_size, flash.ap_flash_size);
    EXPECT_EQ(now.cp_flash_size, flash.cp_flash_size);
    EXPECT_EQ(now.cp_flash_base_addr, flash.cp_flash_base_addr);
}

TEST_F(LoadPara, ApplyFlashLayoutReportsAndLogsChangedValues) {
    ParaArgs a;
    a.ap_flash_size = SharedDefs::CurrentFlashLayout().ap_flash_size;
    a.cp_flash_size = SharedDefs::CurrentFlashLayout().cp_flash_size;
    a.cp_flash_base_addr = 0x9000000;
    ParaCapture cap;
    EXPECT_EQ(ApplyFlashLayout(a), SharedDefs::FlashChgCpBase);
    EXPECT_EQ(cap.Debug(), std::vector<std::string>{"cp_flash_base_addr:0x9000000"});
    EXPECT_EQ(ApplyFlashLayout(a), 0);
    a.cp_flash_base_addr = SharedDefs::CPFlashBaseAddrDefault;
    ApplyFlashLayout(a);
}

// Sizes are published in whole MB, as the board is told them: a remainder
// changes nothing, and the value logged is the one published.
TEST_F(LoadPara, ApplyFlashLayoutPublishesWholeMb) {
    ParaArgs a; // the built-in layout
    ApplyFlashLayout(a);
    a.ap_flash_size = SharedDefs::APFlashMaxSizeDefault + 0x80000;
    ParaCapture cap;
    EXPECT_EQ(ApplyFlashLayout(a), 0);
    EXPECT_EQ(SharedDefs::CurrentFlashLayout().ap_flash_size, SharedDefs::APFlashMaxSizeDefault);
    a.ap_flash_size = 0x580000;
    EXPECT_EQ(ApplyFlashLayout(a), SharedDefs::FlashChgApSize);
    EXPECT_EQ(cap.Debug(), std::vector<std::string>{"ap_flash_size:0x500000"});
    a.ap_flash_size = SharedDefs::APFlashMaxSizeDefault;
    ApplyFlashLayout(a);
}

TEST_F(LoadPara, KeptKeysCarryOverFromTheLastSuccessfulLoad) {
    ParaArgs first = FreshArgs(Write("[control]\ndld_upg_connwait_100ms_cnt = 7\n[security]\nuse_key_union = 1\n"));
    ASSERT_EQ(Load(first), 0);
    ParaArgs second = FreshArgs(Write("[control]\n[security]\n"));
    ASSERT_EQ(Load(second), 0);
    EXPECT_EQ(second.dld_upg_connwait_100ms_cnt, 7);
    EXPECT_EQ(second.use_key_union, 1);
    // Leave the kept values as a fresh process has them.
    ParaArgs reset = FreshArgs(Write("[control]\ndld_upg_connwait_100ms_cnt = 5\n[security]\nuse_key_union = 0\n"));
    ASSERT_EQ(Load(reset), 0);
}

// Loads from several threads, each on its own record: every record must be
// the image of exactly one file.
TEST(LoadParaConcurrency, ParallelLoadsAreSerialised) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(dir.Write("c" + std::to_string(i) + ".ini",
                                  "[config]\nline_0_com = COM" + std::to_string(i) + "\nbaud = " +
                                      std::to_string(1000 + i) + "\n[control]\natbaud = " + std::to_string(2000 + i) +
                                      "\n"));
    TestSupport::EnsureProductManagerFile();
    SetTopCfgFile(files[0]);  // the loads' callers set it beforehand
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const int i = (t + round) % 4;
                ParaArgs a = FreshArgs(files[i]);
                if (LoadParaToArgs(a) != 0) { ++bad; continue; }
                if (a.baud != 1000 + i || a.atbaud != 2000 + i ||
                    a.lineconfig->tLineList.at(0)->port != "COM" + std::to_string(i))
                    ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace

// A count above the line limit is clamped, not scanned; "-1" is no count.
TEST_F(LoadPara, LineCountAboveTheLimitIsClamped) {
    ParaArgs negative = FreshArgs(Write("[config]\nlinenum = -1\nline_0_com = COM1\n"));
    EXPECT_EQ(Load(negative), SharedDefs::ParameterError);
    for (const char* text : {"33", "4294967295"}) {
        ParaCapture cap;
        ParaArgs a = FreshArgs(Write(std::string("[config]\nlinenum = ") + text + "\nline_0_com = COM1\n"));
        ASSERT_EQ(Load(a), 0) << text;
        EXPECT_EQ(a.lineconfig->linenum, SharedDefs::gMaxLineNum) << text;
        EXPECT_TRUE(cap.Contains("linenum")) << text;
    }
    ParaArgs ok = FreshArgs(Write("[config]\nlinenum = 32\nline_0_com = COM1\n"));
    ASSERT_EQ(Load(ok), 0);
    EXPECT_EQ(ok.lineconfig->linenum, 32);
}
