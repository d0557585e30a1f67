// The parameter dump: exact lines against a golden log, and the deferral in
// the prepare step of a package-to-image run.
#include <gtest/gtest.h>

#include "LoadTestSupport.h"
#include "DumpArgsPara.h"
#include "SetupArgs/FlexRecords.h"
#include "SharedDefs/LdCallPara.h"

using namespace SetupArgs;
using namespace cfgload_test;
using SharedDefs::ParaArgs;

namespace {

// Golden files are read from the cfgload test data folder.
const std::string kData = DataPath("cfgload");

// Nearly every dumped field gets a value other than its default. The record has two lines that
// share assist port COM9 and one flex image, so the golden log covers each of these lines.
ParaArgs DumpedRecord() {
    ParaArgs a;
    a.lineconfig = std::make_shared<LineConfig>();
    for (const char* port : {"COM3", "COM4"}) {
        auto l = std::make_shared<LinePara>();
        l->port = port;
        l->snd_ass_port = "COM9";
        a.lineconfig->AddLine(l);
    }
    a.baud = 115200;
    a.agbaud = 1500000;
    a.filter_embedusb = 1;
    a.filter_explicitcom_list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A", "B"});
    a.blskip = 1;
    a.cp_sysskip = 1;
    a.ghash = 2;
    a.reset = 26;
    a.dtr_logic = "const0";
    a.externreset = "reset.sh";
    a.rom_version_int = 0x1a2b;
    a.genhead = 1;
    a.max_preamble_cnt = 17;
    a.msg_waittime = 4;
    a.prempt_detect_time = 7;
    a.use_key_union = 0;
    a.pubkeyfile = "/k/pub.pem";
    a.curve_type = "curve_224";
    a.ag_biname = "/t/agentboot.bin";
    a.pkg_extract_exe = "/t/unpackr.exe";
    a.pkg_extract_para_list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"-E", "-input"});
    a.bl_biname = "/c/bl.bin";
    a.bootloader2_support = 0;
    a.bl2skip = 1;
    a.sys_biname = "/c/sys.bin";
    a.opt_storage_list = "ap_flash cp_flash";
    a.ap_flash_spec_images = {"flexfile0", "flexfile1"};
    a.flexlist = std::make_shared<SharedDefs::FlexList>();
    auto flex = std::make_shared<TFleximg>();
    flex->flexname = "flexfile0";
    flex->filepath = "/c/f0.bin";
    flex->burnaddr = 255;
    a.flexlist->push_back(flex);
    a.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    // The call parameters start in the inter empty assist form;
    // PrepareStepDefersTheDumpToTheSelectionStep replaces them with the package-to-image form.
    a.tLdCallPara->SetInterEmptyAssPara();
    return a;
}

TEST(LoadDump, LinesMatchTheGoldenLog) {
    std::string text;
    // The second argument is the package flag; the golden log holds the form for package flag 1.
    for (const std::string& line : DumpArgsLines(DumpedRecord(), 1)) text += line + "\n";
    const std::string golden = kData + "/dump.golden";
    // With CFGLOAD_REGEN set, the golden file is rewritten from this output, so the comparison
    // below passes by construction.
    if (std::getenv("CFGLOAD_REGEN")) WriteFile(golden, text);
    EXPECT_EQ(text, ReadString(golden));
}

// A default record with an empty line list still gives the nine base lines. Fields at their usual
// values add no line.
TEST(LoadDump, UsualValuesWriteNoLine) {
    ParaArgs a;
    a.lineconfig = std::make_shared<LineConfig>();
    const std::vector<std::string> lines = DumpArgsLines(a, 0);
    const std::vector<std::string> want = {
        "args->linelist com:", "args->baud:  \t\t115200", "args->agbaud: \t\t1500000",
        "args->agskip: \t0, ->blskip: \t0, ->sysskip:\t0,->cp_sysskip:\t0", "args->ghash: \t\t0",
        "args->ag_biname: \t", "args->bl_biname:\t", "args->sys_biname:\t", "args->cp_sys_biname:\t"};
    EXPECT_EQ(lines, want);
}

TEST(LoadDump, WrittenAtDebugLevelAndClearsSecondBootloader) {
    ParaCapture cap;
    CfgRecords rec;
    rec.bl2img.bl = "/c/bl2.bin";
    ParaArgs a = DumpedRecord();
    DumpArgsPara(a, rec);
    // DumpArgsPara writes the DumpArgsLines output at debug level, using the record's package
    // flag. It also empties the second bootloader path: value_or("x") gives "", so the optional
    // holds an empty string and is not reset.
    EXPECT_EQ(cap.Debug(), DumpArgsLines(a, rec.package_info.pkgflag));
    EXPECT_EQ(rec.bl2img.bl.value_or("x"), "");
}

TEST(LoadDump, PrepareStepDefersTheDumpToTheSelectionStep) {
    CfgRecords rec;
    ParaArgs a = DumpedRecord();
    a.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    a.tLdCallPara->SetP2ICallAssPara();
    // In the prepare step the dump is replaced by one pending notice, and the pending flag becomes
    // 1.
    a.tLdCallPara->SetP2IPrepLdStep();
    {
        ParaCapture cap;
        DumpArgsPara(a, rec);
        EXPECT_EQ(cap.Debug(), std::vector<std::string>{"LoadPara P2IPrepLdStep DumpArgsPara log pend"});
        EXPECT_EQ(a.tLdCallPara->ChkP2ILdPrepLogPend(), 1);
    }
    // In the selection step the pending dump is written with package flag 0 from the default
    // record, the flag is cleared, and the logger that was switched off is switched on.
    a.tLdCallPara->SetP2IPrSelGenLdStep();
    Para().setOff();
    {
        ParaCapture cap;
        DumpArgsPara(a, rec);
        EXPECT_EQ(Para().getOff(), 0);
        EXPECT_EQ(a.tLdCallPara->ChkP2ILdPrepLogPend(), 0);
        EXPECT_EQ(cap.Debug(), DumpArgsLines(a, 0));  // the notice was muted
    }
}

} // namespace
