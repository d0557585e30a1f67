// The front over the real configuration load: a reload of the shipped
// configuration while a line is busy, through the real change detection.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "BurnCore/ImageLookups.h"
#include "setup/ArgCopies.h"
#include "setup/ParaLoadFront.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/TempDir.h"
#include "ToolSetupFakes.h"
#include "TestSupport/ProductFile.h"

using namespace BurnCore;
using namespace ToolSetupTest;
using TestSupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string ShippedConfig() {
    // BURN_TEST_DATA is <repo>/BurnCore/tests/data (the folder may not exist).
    const auto repo = fs::path(BURN_TEST_DATA).parent_path().parent_path().parent_path();
    return TestSupport::ReadString((repo / "config" / "config.ini").string());
}

std::shared_ptr<SharedDefs::ParaArgs> Fresh(int async) {
    auto a = std::make_shared<SharedDefs::ParaArgs>();
    a->mului_async_load_en = async;
    a->tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    a->tLdCallPara->SetInterEmptyAssPara();
    return a;
}

} // namespace

class ParaLoadIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        auto& st = ToolState::Instance();
        st.ResetForTests();
        st.InstallProductLine(line);
        // Every load starts from the product manager file in the tool folder.
        TestSupport::EnsureProductManagerFile();
        text = ShippedConfig();
        ASSERT_FALSE(text.empty());
        cfg = dir.Write("config.ini", text);
        ASSERT_EQ(SetTopCfgFile(cfg), 0);
    }
    void TearDown() override { ToolState::Instance().ResetForTests(); }
    void Rewrite(const std::string& from, const std::string& to) {
        text = std::regex_replace(text, std::regex(from), to);
        dir.Write("config.ini", text);
    }

    TempDir dir;
    std::string text, cfg;
    std::shared_ptr<FakeProductLine> line = std::make_shared<FakeProductLine>();
    TestSupport::LogCapture cap;
};

TEST_F(ParaLoadIntegration, AsyncReloadAcceptsOnlyAPortChangeOfAnIdleLine) {
    ASSERT_EQ(LoadParaToArgs(Fresh(0)), 0);
    ASSERT_NE(GetImgInfoByType("system"), nullptr);
    line->SetBusy({1});

    EXPECT_EQ(LoadParaToArgs(Fresh(1)), 0);
    EXPECT_TRUE(Logged(cap, "Load para not change, para digest same to previous"));

    Rewrite("line_0_com = /dev/ttyUSB0", "line_0_com = /dev/ttyUSB7");
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), 0);
    EXPECT_TRUE(Logged(cap, "Load para async success."));

    line->SetBusy({0});
    Rewrite("line_0_com = /dev/ttyUSB7", "line_0_com = /dev/ttyUSB5");
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), SharedDefs::LineBusyError);
    EXPECT_TRUE(Logged(cap, "ChkConfParaChgForbid ForbidSet {0}"));

    line->SetBusy({1});
    Rewrite("snd_ass_port_baud = 115200", "snd_ass_port_baud = 9600");
    EXPECT_EQ(LoadParaToArgs(Fresh(1)), SharedDefs::LineBusyError);
    EXPECT_TRUE(Logged(cap, "ChkConfParaChgForbid config unmatch"));
}

// The package flag and path of the loaded configuration reach the working
// copy every command runs on, where the package commands read them.
TEST_F(ParaLoadIntegration, PackageFlagAndPathReachTheCommandsCopy) {
    text += "\n[package_info]\npkgflag = 1\narg_pkg_path_val = /pkg/a.pkg\n";
    dir.Write("config.ini", text);
    ASSERT_EQ(LoadParaToArgs(Fresh(0)), 0) << cap.Text();
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    ASSERT_EQ(GetDevCopyFromPLArgs(copy), 0);
    EXPECT_EQ(copy->pkgflag, 1);
    EXPECT_EQ(copy->arg_pkg_path_val, "/pkg/a.pkg");
}
