// The operator's break (Ctrl+C) during pkg2img: the extractor runs in a
// process group of its own, out of the terminal's reach, so the break must
// end it; the program closes with the break code only once nothing of the
// extractor runs, and nothing of the extraction is written, then or later.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "CmdLineProgram.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/Spawn.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

TEST_F(CmdLineProgram, InterruptDuringTheExtractionEndsTheExtractorAndItsGroup) {
    WriteDrawPackage();
    // The extractor holds before it writes anything; let go, it would unpack.
    TestSupport::HeldCommand held(tool, "extractor");
    const std::string script =
        tool.Write("extract.sh", "#!/bin/sh\n" + held.HoldLines() + "exec '" PKG_STANDIN "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    std::string config = tool.Read("config.ini");
    config.replace(config.find(PKG_STANDIN), std::strlen(PKG_STANDIN), script);
    tool.Write("config.ini", config);

    const pid_t pid = Start("pkg2img", "run.out");
    const bool started = held.WaitStarted();
    const pid_t group = started ? held.Group() : 0;
    ::kill(pid, SIGINT);
    // Far below the extractor's time limit: only a run that waits it out reaches it.
    const auto exit = TestSupport::WaitExitWithin(pid, std::chrono::seconds(40));
    const std::string out = tool.Read("run.out");
    ASSERT_TRUE(started) << out;
    EXPECT_EQ(exit, 1) << out;
    EXPECT_NE(out.find("PkgPreExtProc stopped by the operator's break"), std::string::npos) << out;
    EXPECT_NE(out.find("command line finished, ret=0x00000099"), std::string::npos) << out;
    EXPECT_FALSE(TestSupport::GroupAlive(group)) << "the extractor's group outlived the program";
    if (group > 0 && TestSupport::GroupAlive(group)) ::kill(-group, SIGKILL);

    held.Release(); // a surviving extractor would unpack now
    EXPECT_FALSE(fs::exists(tool.Path("imagedata.json")));
    EXPECT_FALSE(fs::exists(tool.Path("pkg_extract_tmp")));
    EXPECT_FALSE(fs::exists(tool.Path("out")));
}

} // namespace
