// The configuration, status and offline commands: what "loadpara" hands back
// to the host, its refusal while a line is busy, the global-lock commands'
// texts, the package extractor's bounds, and the result codes of the offline
// tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "BurnCore/DoMain.h"
#include "ExtractionStep.h"
#include "setup/ImageSet.h"
#include "FrontFakes.h"
#include "Image/ImageInfo.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/HostSignals.h"
#include "TestSupport/PackageArgs.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"

using namespace FrontTest;
using BurnCore::do_main;
using Journal::Level;
using SharedDefs::CmdArgs;

namespace {

using ConfigCommands = FrontFixture;

// Loads the settings and checks that the host's CmdArgs is filled in: the line config, the detect
// flag, the regen interval and the USB filter set. The expected values are whatever the fixture's
// configuration fake supplies for two lines.
TEST_F(ConfigCommands, LoadparaHandsTheLoadedSettingsBack) {
    auto ld = std::make_shared<SharedDefs::LdCallParaClass>();
    CmdArgs c;
    c.tLdCallPara = ld;
    ASSERT_EQ(do_main("loadpara", c), 0) << Dump();

    ASSERT_TRUE(c.lineconfig);
    EXPECT_EQ(c.lineconfig->linenum, 2);
    EXPECT_EQ(c.detect, 1);
    EXPECT_EQ(c.pkg_inicfg_regened_intv, 2);
    ASSERT_TRUE(c.filter_para);
    EXPECT_EQ(c.filter_para->flags, SharedDefs::FilterTypeEmbedUsb | SharedDefs::FilterTypeExplicitCom);
    EXPECT_EQ(*c.filter_para->explicit_list, std::vector<std::string>{"VID:PID=1A86:7523"});

    // The host's copy is its own; the loaded record is what device commands see.
    c.lineconfig->linenum = 30;
    CmdArgs burn;
    burn.lineid = 2;
    EXPECT_EQ(do_main("burn", burn), SharedDefs::LineNoNumError);
    // loadpara logs its arguments. The check matches on the substring only.
    EXPECT_FALSE(LinesWith("loadpara args").empty());
}

TEST_F(ConfigCommands, LoadparaWhileALineIsBusyIsRefusedAndChangesNothing) {
    ASSERT_EQ(pl->TryLockLine(*pl->GetLineById(0)), 0);
    CmdArgs c;
    EXPECT_EQ(do_main("loadpara", c), SharedDefs::LineBusyError);
    EXPECT_TRUE(HasLine("Can not reload para when process is not idle", Level::Error, std::nullopt)) << Dump();
    EXPECT_FALSE(c.lineconfig);
    EXPECT_FALSE(c.filter_para);
    // The synchronous reload is refused before the configuration fake is called at all. That is
    // why the fake records no calls and the host gets back neither record.
    EXPECT_TRUE(config->Calls().empty()) << "nothing was loaded";

    // Asked for asynchronously, the unchanged configuration is taken over.
    c.mului_async_load_en = 1;
    EXPECT_EQ(do_main("loadpara", c), 0) << Dump();
    EXPECT_TRUE(HasLine("Async para load enable", Level::Info, std::nullopt));
    EXPECT_TRUE(c.lineconfig);
}

TEST_F(ConfigCommands, LoadFailureReturnsItsCodeAndHandsNothingBack) {
    // Whatever code the fake's onLoad returns is passed straight out as do_main's result.
    config->onLoad = [](ParaArgs&) { return SharedDefs::FileNotExistErr; };
    CmdArgs c;
    EXPECT_EQ(do_main("loadpara", c), SharedDefs::FileNotExistErr);
    EXPECT_FALSE(c.lineconfig);
    // The failed record is kept, but device commands refuse to run on it.
    CmdArgs burn;
    burn.lineid = 0;
    // This gives ParameterError rather than LineNoNumError. That separates a refusal on a failed
    // record from a line number that is out of range.
    EXPECT_EQ(do_main("burn", burn), SharedDefs::ParameterError);
}

TEST_F(ConfigCommands, GlobalLockCommandsLogTheirOutcome) {
    // rgcfgfile returns the fake's regenResult. On failure do_main logs neither a failed nor a
    // success line; on success it logs one Info line.
    config->regenResult = SharedDefs::ParameterError;
    CmdArgs c;
    EXPECT_EQ(do_main("rgcfgfile", c), SharedDefs::ParameterError);
    EXPECT_TRUE(LinesWith("rgcfgfile failed").empty()) << "not logged here";
    EXPECT_TRUE(LinesWith("rgcfgfile success").empty());
    config->regenResult = 0;
    EXPECT_EQ(do_main("rgcfgfile", c), 0);
    EXPECT_TRUE(HasLine("rgcfgfile success", Level::Info, std::nullopt)) << Dump();

    // The command is chkpkgimg, but both its entry line and its success line use the shorter name
    // chkpkg.
    EXPECT_EQ(do_main("chkpkgimg", c), 0);
    EXPECT_TRUE(HasLine("do_main: cmd chkpkg", Level::Info, std::nullopt));
    EXPECT_TRUE(HasLine("chkpkg success", Level::Info, std::nullopt));

    // No optional storage named, or none configured.
    EXPECT_EQ(do_main("chkoptstor", c), SharedDefs::OptStorNotSupErr);
    c.opt_stor_str = "ap_flash";
    // Both calls give OptStorNotSupErr. The first names no storage, and the second names ap_flash,
    // which the fixture has not configured. The entry line for chkoptstor is logged at Debug,
    // unlike chkpkgimg, which logs at Info.
    EXPECT_EQ(do_main("chkoptstor", c), SharedDefs::OptStorNotSupErr);
    EXPECT_TRUE(LinesWith("chkoptstor success").empty());
    EXPECT_TRUE(HasLine("do_main: cmd chkoptstor", Level::Debug, std::nullopt));
}

TEST_F(ConfigCommands, PackageCommandsOfTheRegistryRunOnThePackageController) {
    // With the product line cleared, pkg2img and chkpkgimg must still answer, since they run on
    // the package controller and need no line.
    BurnCore::ToolState::Instance().InstallProductLine(nullptr);
    CmdArgs c;
    EXPECT_EQ(do_main("pkg2img", c), SharedDefs::ParameterError);
    // The same failure is logged twice. The controller logs the bare code 0x2, and do_main logs
    // the code padded to eight hex digits.
    EXPECT_TRUE(HasLine("Pkg2Img failed, pkgflag not configured, ret = 0x2", Level::Error, std::nullopt)) << Dump();
    EXPECT_TRUE(HasLine("pkg2img failed, ret=0x00000002", Level::Error, std::nullopt));
    // Reloads with pkgflag set, so the next check gets past the configuration test and reaches the
    // missing image-info file.
    Load(2, [](ParaArgs& a) { a.pkgflag = 1; });
    // With a package but no image-info file yet: an extraction is due.
    EXPECT_EQ(do_main("chkpkgimg", c), SharedDefs::PkgChkExtNeedReloadErr);
    EXPECT_TRUE(HasLine("chkpkg failed, ret=0x00001103", Level::Error, std::nullopt)) << Dump();
}

// A pre-extract step whose extractor outlives its time limit: killed, the
// step fails with PkgExtractErr and the global lock is free again. A host
// that ignores SIGCHLD still gets a good extraction's 0.
TEST_F(ConfigCommands, Pkg2imgExtractorIsBoundedAndIndifferentToSigchld) {
    // Clears the product line so that pkg2img runs on the package controller.
    BurnCore::ToolState::Instance().InstallProductLine(nullptr);
    TestSupport::TempDir dir;
    Load(2, [&](ParaArgs& a) {
        TestSupport::UsePackageIn(a, dir, PKG_STANDIN);
        // A wait time of 1 gives the extractor one second, which matches the "within 1 s" in the
        // expected log line.
        a.pkg_extract_waittime = 1;
    });
    // A host's step controller at the pre-extract step of a draw run.
    const auto preExtract = [] {
        CmdArgs c;
        c.tRgMdSynCtl = HostSteps::ExtractionStep();
        return c;
    };

    // This package asks for a 30 000 ms delay, far past the one-second limit, so the extractor
    // cannot finish in time.
    dir.Write("fw.pkg", R"({"version": "110", "delay_ms": 30000, "images": []})");
    CmdArgs slow = preExtract();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(do_main("pkg2img", slow), SharedDefs::PkgExtractErr);
    // The ten-second bound shows that the limit was enforced by killing the extractor, not by
    // waiting out the 30-second delay.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(LinesWith("PkgPreExtProc failed, pkg extract exe no end within 1 s, killed").empty()) << Dump();
    // If try_lock succeeds, the failed step gave the global lock back. It is unlocked again so
    // that nothing after this starts with it held.
    ASSERT_TRUE(BurnCore::ToolState::Instance().GlobalLock().try_lock());
    BurnCore::ToolState::Instance().GlobalLock().unlock();

    // While SIGCHLD is ignored, POSIX lets the system reap children automatically, so their exit
    // status can be lost to a wait. A good extraction must still report 0.
    TestSupport::HostSignals ignoring(TestSupport::HostSignalState::IgnoresSigchld);
    // Reloads without the one-second wait time and writes a package with one image and no delay,
    // so this extraction can finish.
    Load(2, [&](ParaArgs& a) { TestSupport::UsePackageIn(a, dir, PKG_STANDIN); });
    dir.Write("fw.pkg", R"({"version": "110", "images": [
        {"type": "AP", "file": "sys.bin", "addr": 8454144, "data": "system bytes"}]})");
    CmdArgs good = preExtract();
    EXPECT_EQ(do_main("pkg2img", good), 0) << Dump();
}

TEST_F(ConfigCommands, PreldparaTellsTheHostWhichFileItRead) {
    CmdArgs c;
    c.cfgfile = "/old.ini";
    config->preloadResult = SharedDefs::FileNotExistErr;
    // preldpara returns the fake's preloadResult. Even on failure, it overwrites cfgfile with the
    // path it actually read, replacing the host's /old.ini.
    EXPECT_EQ(do_main("preldpara", c), SharedDefs::FileNotExistErr);
    EXPECT_EQ(c.cfgfile, "/cfg/top.ini");
}

TEST_F(ConfigCommands, GetimginfoHandsTheSharedRecord) {
    // getimginfo looks up the installed image lists by type name. It hands back the very shared
    // pointer stored there, which the check below compares by identity.
    auto lists = std::make_shared<BurnCore::ImageLists>();
    auto bl = std::make_shared<Image::ImageInfo>();
    bl->InitInfo(ParaArgs{}, "bootloader");
    bl->SetBurnAddr(0x1a000);
    // The null first entry checks that the lookup passes over empty slots.
    lists->imglist = {nullptr, bl};
    BurnCore::ToolState::Instance().InstallImages(lists);

    CmdArgs c;
    c.imgtype = "bootloader";
    EXPECT_EQ(do_main("getimginfo", c), 0);
    EXPECT_EQ(c.imginfo, bl);
    // The record's burn address is logged in hex without a prefix, so 0x1a000 appears as 1a000.
    // The header's own burn address is logged separately and stays 0, because only SetBurnAddr was
    // called.
    EXPECT_TRUE(HasLine("imginfo.burnaddr 1a000", Level::Info, std::nullopt)) << Dump();
    EXPECT_TRUE(HasLine("imginfo.imghd.burnaddr 0", Level::Info, std::nullopt));

    CmdArgs miss;
    miss.imgtype = "flexfile3";
    // An unknown type gives UnknownImageError and leaves imginfo empty.
    EXPECT_EQ(do_main("getimginfo", miss), SharedDefs::UnknownImageError);
    EXPECT_FALSE(miss.imginfo);
}

TEST_F(ConfigCommands, GlbdldAndDldinfoNeedTheHostRecord) {
    CmdArgs c;
    c.lineid = 0;
    // Without a tdldinfo record to fill in, getglbdld fails with ParameterError and logs the code.
    EXPECT_EQ(do_main("getglbdld", c), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("getglbdld failed, ret=0x00000002", Level::Error, 0)) << Dump();
    c.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    EXPECT_EQ(do_main("getglbdld", c), 0);
    // The second call adds onto the first call's total instead of replacing it, which brings the
    // total to 40.
    EXPECT_EQ(do_main("getglbdld", c), 0);
    EXPECT_EQ(c.tdldinfo->total_dld_size, 40) << "sizes add up, the host resets";
}

// Gives each offline test its own temporary folder. File turns a bare name into a path inside that
// folder.
class OfflineCommands : public FrontFixture {
protected:
    TestSupport::TempDir dir;
    std::string File(const char* name) const { return dir.Path(name); }
};

TEST_F(OfflineCommands, GenkeyAnswersACodeWhenItMakesNoKey) {
    CmdArgs c;
    c.privkeyfile = File("priv.key");
    c.pubkeyfile = File("pub.key");
    EXPECT_EQ(do_main("genkey", c), 0) << Dump();
    EXPECT_TRUE(std::filesystem::exists(c.privkeyfile.value()));
    EXPECT_TRUE(std::filesystem::exists(c.pubkeyfile.value()));
    // The size is recorded so that the later check can show the existing key was not rewritten.
    const auto before = std::filesystem::file_size(*c.privkeyfile);

    // Running genkey onto files that already exist returns FileCheckErr and writes nothing.
    EXPECT_EQ(do_main("genkey", c), SharedDefs::FileCheckErr);
    EXPECT_TRUE(HasLine("genkey failed, ret=0x00001001", Level::Error, std::nullopt)) << Dump();
    EXPECT_EQ(std::filesystem::file_size(*c.privkeyfile), before) << "left untouched";

    // Key union: only the private name is used; an unknown curve refuses.
    Load(2, [](ParaArgs& a) { a.use_key_union = 1, a.curve_type = "curve_999"; });
    CmdArgs u;
    u.privkeyfile = File("union.key");
    EXPECT_EQ(do_main("genkey", u), SharedDefs::ParameterError);
    EXPECT_FALSE(std::filesystem::exists(*u.privkeyfile));
    // With key union set and no curve override, the same request succeeds without any public file
    // name.
    Load(2, [](ParaArgs& a) { a.use_key_union = 1; });
    EXPECT_EQ(do_main("genkey", u), 0) << Dump();
    EXPECT_TRUE(std::filesystem::exists(*u.privkeyfile));

    // Without key union, a missing public name is a parameter error.
    Load(2);
    CmdArgs half;
    half.privkeyfile = File("p2.key");
    EXPECT_EQ(do_main("genkey", half), SharedDefs::ParameterError);
    EXPECT_FALSE(std::filesystem::exists(*half.privkeyfile));
}

TEST_F(OfflineCommands, GenkeycsrcPrintsItsFailure) {
    CmdArgs c;
    c.input = File("absent.pem");
    c.output = File("key.c");
    // genkeycsrc reports its failure on standard output, not in the journal. So stdout is captured
    // here, and the journal is checked to hold no such line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(do_main("genkeycsrc", c), SharedDefs::FileNotExistErr);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::EndsWith("\ngenkeycsrc failed, ret=0x00001000\n"));
    EXPECT_TRUE(LinesWith("genkeycsrc failed").empty());

    CmdArgs keys;
    keys.privkeyfile = File("priv.key");
    keys.pubkeyfile = File("pub.key");
    ASSERT_EQ(do_main("genkey", keys), 0);
    // The public key file written by genkey is the input. The generated C source must open with
    // the gVerifyPubKey array declaration.
    c.input = keys.pubkeyfile;
    EXPECT_EQ(do_main("genkeycsrc", c), 0) << Dump();
    const std::string text = TestSupport::ReadString(*c.output);
    EXPECT_EQ(text.substr(0, text.find('\n')), "unsigned char gVerifyPubKey[] = {");
}

TEST_F(OfflineCommands, CfgtoxmlAndOtpbuilderPassTheirResultThrough) {
    CmdArgs c;
    c.lineid = 0, c.xsdfile = File("a.xsd"), c.xmlfile = File("a.xml"), c.outfile = File("a.bin");
    EXPECT_EQ(do_main("cfgtoxml", c), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(HasLine("cfgtoxml failed, ret=0x00001000", Level::Error, 0)) << Dump();
    EXPECT_EQ(do_main("otpbuilder", c), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(HasLine("otpbuilder failed, ret=0x00001000", Level::Error, std::nullopt));
    // Both commands failed on the missing xsd, yet the EFuse message about it appears exactly once
    // across the two calls.
    EXPECT_EQ(LinesWith("[EFuse]    xsdfile " + *c.xsdfile + " does not exist").size(), 1u) << Dump();
    CmdArgs noXsd;
    noXsd.xmlfile = "a.xml";
    // With no xsdfile named, cfgtoxml returns ParameterError instead of a missing-file code.
    EXPECT_EQ(do_main("cfgtoxml", noXsd), SharedDefs::ParameterError);
}

TEST_F(OfflineCommands, EfusedumpOfAMissingFile) {
    CmdArgs c;
    c.efusebin = File("none.bin");
    EXPECT_EQ(do_main("efusedump", c), SharedDefs::FileNotExistErr);
    // The dump is the line's loader work: it logs under the line's name.
    EXPECT_EQ(LinesWith("]    LPCEFuseBurnDumpFile efusebin(" + *c.efusebin + ") does not exist, dump fail. ")
                  .size(),
              1u)
        << Dump();
    EXPECT_TRUE(HasLine("efusedump failed, ret=0x00001000", Level::Error, std::nullopt));
}

// A FIFO, a device or a folder named as the image file is no file to dump:
// refused at once, without blocking on the FIFO.
TEST_F(OfflineCommands, EfusedumpReadsOnlyARegularFile) {
    // Opening a FIFO for reading waits for a writer, and none exists here. The test therefore
    // hangs unless the file type is refused before any read. The device and the folder must fail
    // the same way.
    for (const std::string& path : {TestSupport::MakeFifo(dir.Path("fifo.bin")), std::string("/dev/zero"), dir.Path()}) {
        CmdArgs c;
        c.efusebin = path;
        EXPECT_EQ(do_main("efusedump", c), SharedDefs::FileNotExistErr) << path;
    }
}

// The file goes through the eFuse image record: a whole image is dumped field
// by field, one too short to hold the raw image is refused.
TEST_F(OfflineCommands, EfusedumpDecodesTheImageFile) {
    // Only byte 40 holds 0x5a, and the key dump begins with it, so the ECDSA key field starts at
    // offset 40 of the 148-byte image.
    std::string image(148, '\0');
    image[0] = '\x81';
    image[40] = '\x5a';
    CmdArgs c;
    // Line id 3 makes every line of the dump carry the [Thread3] prefix.
    c.lineid = 3;
    c.efusebin = dir.Write("efuse.bin", image);
    EXPECT_EQ(do_main("efusedump", c), 0) << Dump();
    const std::vector<std::string> expected = {"[Thread3]    LPCEFuseRWCell:", "[Thread3]            testflag=0x1",
                                               "[Thread3]            rsv1=0x1",
                                               "[Thread3]        aECDSAPubkey=b'\\x5a\\x00",
                                               "[Thread3]    LPCEFuseBurnDumpFile  success"};
    for (const auto& text : expected) EXPECT_FALSE(LinesWith(text).empty()) << text << "\n" << Dump();
    // A whole image dumps to exactly 64 prefixed lines, so any change to the field layout changes
    // this count.
    EXPECT_EQ(LinesWith("[Thread3]    ").size(), 64u);

    // A 100-byte prefix is too short. The command logs the length, adds the dump's own exception
    // line, and returns FileCheckErr.
    c.efusebin = dir.Write("short.bin", image.substr(0, 100));
    EXPECT_EQ(do_main("efusedump", c), SharedDefs::FileCheckErr);
    EXPECT_EQ(LinesWith("[Thread3]    efuse data len 100, too short.").size(), 1u);
    EXPECT_EQ(LinesWith("[Thread3]    LPCEFuseBurnDumpFile efusebin(" + *c.efusebin + ") except. ").size(), 1u);
    EXPECT_TRUE(HasLine("efusedump failed, ret=0x00001001", Level::Error, std::nullopt)) << Dump();
}

} // namespace
