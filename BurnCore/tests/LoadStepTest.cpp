// The one step of every configuration load ("loadpara", do_init,
// do_LoadParaToArg): the files a load names are noted for the log outputs to
// keep off, after a failed load every file its text names as the ini reader
// reads it, in every folder the load may resolve it from (every file output
// refused where they cannot all be listed); a host's own load adds its files
// to those of the production line's record; and the lines a load logs wait
// until its files are noted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BurnCore/ImageLookups.h"
#include "BurnCore/ToolSetup.h"
#include "Journal/LogFacility.h"
#include "setup/ParaLoadFront.h"
#include "setup/Utilities.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/RunFiles.h"
#include "TestSupport/TempDir.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;
using namespace ToolSetupTest;

namespace {

bool Noted(const std::string& path) {
    return !SharedDefs::OutputRefusal({path, SharedDefs::OutputRole::LogOutput}).empty();
}

SharedDefs::ParaArgs HostRecord(const std::string& cfgfile) {
    SharedDefs::ParaArgs args;
    args.cfgfile = cfgfile;
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    return args;
}

} // namespace

class LoadStep : public ToolStateFixture {
protected:
    TestSupport::TempDir dir;
};

// A load that stops at a typo has not reached the key file named after it;
// the text names it through a reference, which the step expands as the load
// would. Each loading entry notes it; "loadpara" comes last, since the failed
// record it installs would stand for the same files in the steps after it.
TEST_F(LoadStep, AFailedLoadStandsForTheFilesItsTextNames) {
    const std::string cfg = dir.Write("config.ini", "[security]\nkname = priv\nprivkeyfile = %(kname)s.key\n"
                                                    "[bootloader]\nburnaddr = 0x8O0000\n");
    const std::string key = dir.Write("priv.key", "a key");
    config->topCfgFile = cfg;
    config->onLoad = [](SharedDefs::ParaArgs&) { return SharedDefs::ParameterError; };
    const struct {
        const char* entry;
        std::function<int()> run;
    } cases[] = {
        {"do_init", [] { return do_init(); }},
        {"do_LoadParaToArg",
         [&] {
             auto args = HostRecord(cfg);
             return do_LoadParaToArg(args);
         }},
        {"loadpara", [] { return LoadParaToArgs(std::make_shared<SharedDefs::ParaArgs>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
        ASSERT_FALSE(Noted(key));
        c.run();
        EXPECT_TRUE(Noted(key));
    }
}

// A host sets one configuration file and loads another from a folder of its
// own: the load resolves the key it names in the top file's folder, and so
// does the failed load's list.
TEST_F(LoadStep, AFailedLoadFromAnotherFolderStandsForTheTopFoldersFiles) {
    TestSupport::TempDir other;
    const std::string key = dir.Write("bl_priv.key", "a key");
    config->topCfgFile = dir.Write("config.ini", "[config]\nlinenum = 1\n");
    config->onLoad = [](SharedDefs::ParaArgs&) { return SharedDefs::ParameterError; };
    auto args = HostRecord(other.Write("other.ini", "[security]\nprivkeyfile = bl_priv.key\n"
                                                    "[bootloader]\nburnaddr = 0x8O0000\n"));
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
    ASSERT_FALSE(Noted(key));
    EXPECT_NE(do_LoadParaToArg(args), 0);
    EXPECT_TRUE(Noted(key));
}

// A failed load whose text cannot be read whole for its size may name any
// file: every file output is refused, naming the configuration, until a load
// gets through; the output then holds that load's lines and those after it.
// The program's own log file is set aside meanwhile.
TEST_F(LoadStep, AFailedLoadWhoseNamesCannotAllBeListedRefusesEveryOutput) {
    std::vector<std::shared_ptr<Journal::Handler>> aside;
    for (const auto& h : Journal::RootLogger().handlers())
        if (dynamic_cast<Journal::FileHandler*>(h.get())) aside.push_back(h);
    for (const auto& h : aside) Journal::RootLogger().removeHandler(h);
    const std::string unrelated = dir.Path("unrelated.log");
    auto output = std::make_shared<Journal::FileHandler>(unrelated, "w", false);
    Journal::RootLogger().addHandler(output);
    const std::string huge = dir.Write("huge.ini", "[security]\nprivkeyfile = bl_priv.key\n");
    std::filesystem::resize_file(huge, SharedDefs::kSmallFileCap + 1);
    config->onLoad = [](SharedDefs::ParaArgs&) { return SharedDefs::ParameterError; };
    auto args = HostRecord(huge);
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
    ASSERT_FALSE(Noted(unrelated));

    EXPECT_NE(do_LoadParaToArg(args), 0);
    Log().log("after the failed load");
    const std::string refusal = SharedDefs::OutputRefusal({unrelated, SharedDefs::OutputRole::LogOutput});
    EXPECT_TRUE(refusal.starts_with(unrelated + " may be a file the configuration names: " + huge)) << refusal;
    const SharedDefs::ParaArgs noRecord;
    EXPECT_FALSE(
        SharedDefs::OutputRefusal({dir.Path("read.bin"), SharedDefs::OutputRole::ReadBack, "", &noRecord, {}}).empty())
        << "read-backs too";
    config->onLoad = [](SharedDefs::ParaArgs&) {
        Log().log("loading the good one");
        return 0;
    };
    EXPECT_EQ(do_LoadParaToArg(args), 0);
    EXPECT_FALSE(Noted(unrelated));
    EXPECT_EQ(SharedDefs::OutputRefusal({unrelated, SharedDefs::OutputRole::LogOutput}), "");
    Log().log("after the good load");

    Journal::RootLogger().removeHandler(output);
    output->close();
    for (const auto& h : aside) Journal::RootLogger().addHandler(h);
    const std::string written = dir.Read("unrelated.log");
    EXPECT_EQ(written.find("after the failed load"), std::string::npos) << written;
    EXPECT_NE(written.find("loading the good one"), std::string::npos) << written;
    EXPECT_NE(written.find("after the good load"), std::string::npos) << written;
}

// The host's record is not the production line's: its load adds its files,
// and those of the loaded record stay noted.
TEST_F(LoadStep, AHostsOwnLoadAddsItsFilesToTheLoadedRecords) {
    const std::string lineBody = dir.Write("line.bin", "line body");
    const std::string hostBody = dir.Write("host.bin", "host body");
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D1");
        a.sys_biname = lineBody;
        return 0;
    };
    ASSERT_EQ(LoadParaToArgs(std::make_shared<SharedDefs::ParaArgs>()), 0);
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D2");
        a.sys_biname = hostBody;
        return 0;
    };
    auto host = HostRecord(dir.Write("host.ini", "[config]\n"));
    ASSERT_EQ(do_LoadParaToArg(host), 0);
    EXPECT_TRUE(Noted(lineBody));
    EXPECT_TRUE(Noted(hostBody));
    EXPECT_TRUE(Noted(host.cfgfile));
}

// After the first load the outputs write as lines come; a reload that names
// a file an output writes to keeps that output's next lines (its own among
// them) until it has noted the file, so none of them lands there.
TEST_F(LoadStep, AReloadsOwnLinesWaitUntilItsFilesAreNoted) {
    ASSERT_EQ(LoadParaToArgs(std::make_shared<SharedDefs::ParaArgs>()), 0);
    const std::string body = dir.Write("new.bin", "");
    auto output = std::make_shared<Journal::FileHandler>(body, "a", false);
    Journal::RootLogger().addHandler(output);
    Log().log("before the reload");
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D2");
        a.sys_biname = body;
        Log().log("reloading");
        return 0;
    };
    EXPECT_EQ(LoadParaToArgs(std::make_shared<SharedDefs::ParaArgs>()), 0);
    Log().log("after the reload");
    Journal::RootLogger().removeHandler(output);
    output->close();
    const std::string written = dir.Read("new.bin");
    EXPECT_NE(written.find("before the reload"), std::string::npos) << written;
    EXPECT_EQ(written.find("reloading"), std::string::npos) << written;
    EXPECT_EQ(written.find("after the reload"), std::string::npos) << written;
}

// A host adds an image record between loads: its body and head are inputs of
// the run from then on, beside what the load noted, and an output that was
// writing into one writes no more there.
TEST_F(LoadStep, AnImageAHostAddsIsAnInputOfTheRun) {
    const std::string lineBody = dir.Write("line.bin", "line body");
    config->onLoad = [&](SharedDefs::ParaArgs& a) {
        FillLoaded(a, "D1");
        a.sys_biname = lineBody;
        return 0;
    };
    ASSERT_EQ(LoadParaToArgs(std::make_shared<SharedDefs::ParaArgs>()), 0);
    const std::string body = dir.Write("added.bin", ""), head = dir.Write("added_head.bin", "head");
    auto output = std::make_shared<Journal::FileHandler>(body, "a", false);
    Journal::RootLogger().addHandler(output);
    Log().log("before the image is added");

    SharedDefs::ParaArgs carrier;
    carrier.bodypath = body;
    carrier.headpath = head;
    auto added = std::make_shared<Image::ImageInfo>();
    added->InitInfo(carrier, "extra");
    ASSERT_EQ(added->GetBodyPath(), body);
    AddImgInfo(added);
    Log().log("after the image is added");
    Journal::RootLogger().removeHandler(output);
    output->close();

    EXPECT_TRUE(Noted(body));
    EXPECT_TRUE(Noted(head));
    EXPECT_TRUE(Noted(lineBody)) << "the load's files stay noted";
    const std::string written = dir.Read("added.bin");
    EXPECT_NE(written.find("before the image is added"), std::string::npos) << written;
    EXPECT_EQ(written.find("after the image is added"), std::string::npos) << written;
}
