// The offline tool commands, run in a scratch folder: keys that the key load
// accepts, the public key as C source, and an image header that the image
// load verifies.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "BurnCore/ImageLookups.h"
#include "setup/ImageSet.h"
#include "front/OfflineTools.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyLoad.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/TempDir.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;
using namespace ToolSetupTest;
using TestSupport::ReadString;
using TestSupport::TempDir;
namespace fs = std::filesystem;

class OfflineTools : public ToolStateFixture {
protected:
    TempDir dir;
    SharedDefs::ParaArgs args;
    void SetUp() override {
        ToolStateFixture::SetUp();
        FillLoaded(args, "D1");
        args.sys_biname = dir.Write("sys.bin", std::string(1000, 's'));
        config->flex = {};
        BurnCore::FlexSection flex;
        flex.flexname = "flexfile0";
        flex.filepath = dir.Write("f0.bin", "flex");
        flex.valid = true;
        config->flex = {flex};
        ASSERT_EQ(InitLoadImgInfo(args), 0);
    }
};

TEST_F(OfflineTools, GenkeyWritesKeysTheKeyLoadAccepts) {
    args.gprivkeyfile = dir.Path("priv.key");
    args.gpubkeyfile = dir.Path("pub.key");
    args.gkeyfile = dir.Path("union.key");
    EXPECT_EQ(genkey(args), 0);
    EXPECT_FALSE(fs::exists(args.gkeyfile)); // the pair form only
    const auto keyArgs = CurveKeys::KeyArgsFrom(args);
    EXPECT_NE(CurveKeys::ECCInitPairGeneral(keyArgs, args.gprivkeyfile, args.gpubkeyfile), nullptr);

    args.use_key_union = 1;
    EXPECT_EQ(genkey(args), 0);
    EXPECT_NE(CurveKeys::ECCInitUnionGeneral(CurveKeys::KeyArgsFrom(args), args.gkeyfile), nullptr);

    // Existing files are left alone and the refusal is reported: read above,
    // each is a file of this run, which the output door refuses first.
    const auto before = ReadString(args.gkeyfile);
    EXPECT_EQ(genkey(args), SharedDefs::ParameterError);
    EXPECT_EQ(ReadString(args.gkeyfile), before);
    args.use_key_union = 0;
    const auto privBefore = ReadString(args.gprivkeyfile);
    EXPECT_EQ(genkey(args), SharedDefs::ParameterError);
    EXPECT_EQ(ReadString(args.gprivkeyfile), privBefore);

    args.curve_type = "curve_999";
    args.gprivkeyfile = dir.Path("p2.key");
    args.gpubkeyfile = dir.Path("q2.key");
    EXPECT_EQ(genkey(args), SharedDefs::ParameterError);
}

TEST_F(OfflineTools, GenkeycsrcExportsThePublicKey) {
    args.gprivkeyfile = dir.Path("priv.key");
    args.gpubkeyfile = dir.Path("pub.key");
    ASSERT_EQ(genkey(args), 0);
    args.input = args.gpubkeyfile;
    args.output = dir.Path("VerifyKeyFile.c");
    EXPECT_EQ(genkeycsrc(args), 0);
    const auto key = CurveKeys::GetPubkeyGeneral(CurveKeys::KeyArgsFrom(args), args.gpubkeyfile);
    ASSERT_TRUE(key.has_value());
    const auto text = ReadString(args.output);
    EXPECT_NE(text.find("unsigned char gVerifyPubKey[] = {"), std::string::npos);
    EXPECT_EQ(text, CurveKeys::KeyCSourceText(*key));

    args.input = dir.Path("missing.key");
    EXPECT_EQ(genkeycsrc(args), SharedDefs::FileNotExistErr);
}

TEST_F(OfflineTools, GenimghdSystemWritesAHeaderTheImageLoadVerifies) {
    // Signed with a key that genkey made.
    args.gprivkeyfile = args.privkeyfile = dir.Path("priv.key");
    args.gpubkeyfile = args.pubkeyfile = dir.Path("pub.key");
    ASSERT_EQ(genkey(args), 0);
    args.imgtype = "system";
    EXPECT_EQ(genimghd(args), 0);
    EXPECT_EQ(args.imgid, Image::DKBIDENTIFIER);
    const auto headfile = dir.Path("sys_head.bin");
    ASSERT_TRUE(fs::exists(headfile));

    SharedDefs::ParaArgs check = args;
    check.headpath = headfile;
    check.bodypath = args.sys_biname;
    check.sign_rawhd.clear();
    Image::ImageInfo rec;
    rec.InitInfo(check, "system");
    EXPECT_EQ(rec.LoadImageFile(check), 0);

    // The header stays in the shared record.
    EXPECT_EQ(GetImgInfoByType("system")->GetImghd()->to_bytes(), rec.GetImghd()->to_bytes());
}

TEST_F(OfflineTools, GenimghdUnknownTypeAndFlexImages) {
    args.imgtype = "flexfile9";
    EXPECT_EQ(genimghd(args), SharedDefs::UnknownImageError);
    EXPECT_TRUE(Logged(cap, "genimghd: GetGLImgInfoByType fail, args.imgtype=flexfile9"));

    args.imgtype = "flexfile0";
    EXPECT_EQ(genimghd(args), 0);
    EXPECT_FALSE(fs::exists(dir.Path("f0_head.bin")));
}

// The eFuse commands are the generator's: its image file and its codes.
TEST_F(OfflineTools, EfuseCommandsRunTheGenerator) {
    args.xsdfile = dir.Write("e.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                      "<xs:element name=\"efuse\"/></xs:schema>");
    args.xmlfile = dir.Write("e.xml", "<efuse/>");
    args.outfile = dir.Path("e.bin");
    EXPECT_EQ(otpbuilder(args), 0);
    EXPECT_EQ(fs::file_size(args.outfile), 148u);
    args.pubkeyfilebl = dir.Path("missing.pem");
    EXPECT_EQ(cfgtoxml(args), SharedDefs::FileNotExistErr);
    // An XML that is no XML ends either command with its file and line, for
    // the closing line, not with an exception.
    args.gprivkeyfile = dir.Path("priv.key");
    args.gpubkeyfile = args.pubkeyfilebl = dir.Path("pub.key");
    ASSERT_EQ(genkey(args), 0);
    args.xmlfile = dir.Write("broken.xml", "<efuse>");
    for (const auto& run : {otpbuilder, cfgtoxml}) {
        EXPECT_EQ(run(args), SharedDefs::FileCheckErr);
        EXPECT_EQ(SharedDefs::TakeConfigRefusal().text,
                  args.xmlfile + ":1: Premature end of data in tag efuse line 1");
    }
}

// A stop (a host's break, the command line's Ctrl+C) asked as an offline
// command begins ends it with the break's code: nothing is written.
TEST_F(OfflineTools, AStopAskedAsAnOfflineCommandBeginsEndsItWithNothingWritten) {
    args.gprivkeyfile = args.privkeyfile = dir.Path("priv.key");
    args.gpubkeyfile = args.pubkeyfile = args.pubkeyfilebl = dir.Path("pub.key");
    ASSERT_EQ(genkey(args), 0);
    args.xsdfile = dir.Write("e.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                      "<xs:element name=\"efuse\"/></xs:schema>");
    args.xmlfile = dir.Write("e.xml", "<efuse/>");
    const struct {
        const char* command;
        std::function<int(SharedDefs::ParaArgs&)> run;
        std::function<void(SharedDefs::ParaArgs&)> set;
    } cases[] = {
        {"genkey", genkey,
         [&](SharedDefs::ParaArgs& a) {
             a.gprivkeyfile = dir.Path("new_priv.key");
             a.gpubkeyfile = dir.Path("new_pub.key");
         }},
        {"genkeycsrc", genkeycsrc,
         [&](SharedDefs::ParaArgs& a) {
             a.input = dir.Path("pub.key");
             a.output = dir.Path("key.c");
         }},
        {"genimghd", genimghd, [](SharedDefs::ParaArgs& a) { a.imgtype = "system"; }},
        {"otpbuilder", otpbuilder, [&](SharedDefs::ParaArgs& a) { a.outfile = dir.Path("e.bin"); }},
        {"cfgtoxml", cfgtoxml, [](SharedDefs::ParaArgs&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SharedDefs::ParaArgs a = args;
        c.set(a);
        const auto before = TestSupport::FolderSnapshot(dir.Path());
        {
            const SharedDefs::BreakScope command;
            SharedDefs::RequestUserBreak();
            EXPECT_EQ(c.run(a), SharedDefs::DownloadBreakError);
        }
        SharedDefs::ResetUserBreak();
        EXPECT_TRUE(Logged(cap, std::string(c.command) + " broken off by the operator's break, nothing written"));
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(dir.Path())),
                  std::vector<std::string>{});
    }
}

class OfflineToolsConcurrency : public OfflineTools {
protected:
    // genimghd of the system image waits while held holds the image lock and
    // writes its header once the lock is released.
    void ExpectGenimghdWaitsFor(std::unique_lock<std::mutex>& held) {
        args.imgtype = "system";
        std::atomic<bool> done{false};
        auto run = std::async(std::launch::async, [&] {
            const int rc = genimghd(args);
            done = true;
            return rc;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done.load());
        EXPECT_FALSE(fs::exists(dir.Path("sys_head.bin")));
        held.unlock();
        EXPECT_EQ(run.get(), 0);
        EXPECT_TRUE(fs::exists(dir.Path("sys_head.bin")));
    }
};

TEST_F(OfflineToolsConcurrency, GenimghdWaitsForTheImageLock) {
    std::unique_lock held(ToolState::Instance().ImgLock());
    ExpectGenimghdWaitsFor(held);
}

// The image lock outlives whatever production line and record are installed,
// so a holder still excludes header work after they are replaced.
TEST_F(OfflineToolsConcurrency, ImageLockHeldAcrossAReinstallAndReloadStillExcludes) {
    auto& state = ToolState::Instance();
    std::unique_lock held(state.ImgLock());
    state.InstallProductLine(std::make_shared<FakeProductLine>());
    state.InstallProductLine(nullptr);
    auto reloaded = std::make_shared<SharedDefs::ParaArgs>(args);
    state.Install(std::make_shared<const LoadedRecord>(LoadedRecord{reloaded, true}), state.Images());
    ExpectGenimghdWaitsFor(held);
}
