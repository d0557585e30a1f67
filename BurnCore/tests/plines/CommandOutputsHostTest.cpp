// A host's commands through do_main never write their file (a key, a key as
// C source, an eFuse image, a read-back) onto an input of the run: the loaded
// system and bootloader images, an image the host added with AddImgInfo, the
// configuration in use. Each is refused before anything is written, with a
// closing line that names the input and what to give instead; every file
// keeps its bytes and the next burn sends the images as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "BurnCore/DoMain.h"
#include "BurnCore/ImageLookups.h"
#include "FreshToolState.h"
#include "setup/ToolState.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using SharedDefs::CmdArgs;

constexpr std::int64_t kLine = 24; // the registry keeps its lines for the process

bool Holds(const std::vector<std::uint8_t>& region, std::size_t at, const std::string& bytes) {
    return region.size() >= at + bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), region.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

class CommandOutputsHost : public ::testing::Test {
protected:
    void SetUp() override { BurnCore::Testing::FreshToolState(); }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
};

TEST_F(CommandOutputsHost, AnOutputOntoAnInputOfTheRunIsRefusedAndTheBurnSendsTheImagesAsTheyWere) {
    TestSupport::SimBoardProcess board;
    dir.Write("agentboot.bin", std::string(3000, 'a'));
    std::string system(5000, '\0');
    for (std::size_t i = 0; i < system.size(); ++i) system[i] = static_cast<char>(i * 7);
    dir.Write("system.bin", system);
    dir.Write("bootloader.bin", std::string(9000, 'b'));
    dir.Write("extra.bin", std::string(700, 'x'));
    dir.Write("e.xml", "<efuse-config/>");
    dir.Write("e.xsd", "<schema/>");
    CmdArgs set;
    set.cfgfile = dir.Write("config.ini", "[config]\nlinenum = " + std::to_string(kLine + 1) + "\nline_" +
                                              std::to_string(kLine) + "_com = " + board.Port() +
                                              "\n[agentboot]\nagpath = agentboot.bin\n"
                                              "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                              "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                              "[control]\nexternreset = dummy\n"
                                              "[storage_cfg]\nopt_storage_list = ap_flash\n");
    ASSERT_EQ(BurnCore::do_main("setcfgfile", set), 0) << cap.Text();
    CmdArgs load;
    ASSERT_EQ(BurnCore::do_main("loadpara", load), 0) << cap.Text();
    SharedDefs::ParaArgs carrier;
    carrier.bodypath = dir.Path("extra.bin");
    auto extra = std::make_shared<Image::ImageInfo>();
    extra->InitInfo(carrier, "hostextra");
    BurnCore::AddImgInfo(extra);
    CmdArgs keys;
    keys.privkeyfile = dir.Path("k_priv.key");
    keys.pubkeyfile = dir.Path("k_pub.key");
    ASSERT_EQ(BurnCore::do_main("genkey", keys), 0) << cap.Text();

    const std::string cfg = dir.Path("config.ini");
    const struct {
        const char* kind;
        std::string path;
        std::string is; // after the path in the refusal
    } targets[] = {
        {"the system image", dir.Path("system.bin"), " is the input " + dir.Path("system.bin")},
        {"the bootloader image", dir.Path("bootloader.bin"), " is the input " + dir.Path("bootloader.bin")},
        {"an image the host added", dir.Path("extra.bin"), " is the input " + dir.Path("extra.bin")},
        {"the configuration", cfg, " is the configuration in use " + cfg},
    };
    const struct {
        const char* cmd;
        std::function<void(CmdArgs&, const std::string& target)> fill;
    } commands[] = {
        {"genkeycsrc", [&](CmdArgs& c, const std::string& t) { c.input = keys.pubkeyfile, c.output = t; }},
        {"otpbuilder",
         [&](CmdArgs& c, const std::string& t) {
             c.xsdfile = dir.Path("e.xsd"), c.xmlfile = dir.Path("e.xml"), c.outfile = t;
         }},
        {"genkey", [&](CmdArgs& c, const std::string& t) { c.privkeyfile = t, c.pubkeyfile = dir.Path("new.key"); }},
        {"memread",
         [&](CmdArgs& c, const std::string& t) {
             c.lineid = kLine, c.memaddr = 0x840000, c.memlen = 0x100, c.memrbf = t;
         }},
    };
    const std::string hint = "; name another file: this one is an input of the run and is never overwritten";
    for (const auto& command : commands) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(command.cmd) + " onto " + target.kind);
            cap.clear();
            const std::string before = dir.Read(fs::path(target.path).filename().string());
            CmdArgs c;
            command.fill(c, target.path);
            EXPECT_EQ(BurnCore::do_main(command.cmd, c), SharedDefs::ParameterError) << cap.Text();
            // The closing line: the refusal in brackets, naming the input and
            // what the output is, then what to do.
            EXPECT_TRUE(cap.Contains("(" + target.path + target.is)) << cap.Text();
            EXPECT_TRUE(cap.Contains(" never replaces it)" + hint)) << cap.Text();
            EXPECT_EQ(dir.Read(fs::path(target.path).filename().string()), before);
            EXPECT_FALSE(fs::exists(dir.Path("new.key")));
        }
    }
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused read opened the board's port";

    CmdArgs burn;
    burn.lineid = kLine;
    EXPECT_EQ(BurnCore::do_main("burn", burn), 0) << cap.Text();
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    const auto flash = board.Region("ap_flash");
    EXPECT_TRUE(Holds(flash, 0, std::string(9000, 'b'))) << "the bootloader as it was";
    EXPECT_TRUE(Holds(flash, 0x40000, system)) << "the system image as it was";
}

} // namespace
