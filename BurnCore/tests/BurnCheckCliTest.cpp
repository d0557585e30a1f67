// What a burn checks before its first byte, through the command line and the
// simulated board: a misspelt image, a FIFO or a folder in an image's place,
// flash-specific lists that route the CP system image nowhere, an image on an
// external storage that is not configured and a missing agent are refused
// with the file, list or storage named and the board's port never opened; a
// skipped CP system image without a file is left out of a good burn; an
// image outside its flash window is warned about before the connect and
// burned all the same.
#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <filesystem>

#include "CmdLineProgram.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UniqueFd.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

// Counts the opens of a port from now on. The kernel queues each open as it
// happens, so once a command has ended the count is complete.
class PortOpens {
public:
    explicit PortOpens(const std::string& port) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (!fd_.valid() || inotify_add_watch(fd_.get(), fs::canonical(port).c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + port);
    }
    int Count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_.get(), buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                count_ += (e->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return count_;
    }

private:
    SharedDefs::UniqueFd fd_;
    int count_ = 0;
};

class BurnCheckCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("bootloader.bin", std::string(9000, 'b'));
        tool.Write("flex.bin", std::string(2000, 'f'));
    }
    // One line on the board: the agent and the bootloader in the AP flash,
    // then the sections given.
    void Configure(const std::string& sections, const std::string& agent = "agentboot.bin") {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[agentboot]\ntool_basedir = 0\nagpath = " + agent +
                                     "\n"
                                     "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                     "[control]\nexternreset = dummy\n" +
                                     sections);
    }
    static std::size_t At(const TestSupport::ShellRun& r, const std::string& text) { return r.output.find(text); }

    TestSupport::SimBoardProcess board;
};

TEST_F(BurnCheckCli, ARefusedBurnNamesTheCauseAndSendsNothing) {
    fs::create_directory(File("folder.bin"));
    TestSupport::MakeFifo(File("fifo.bin"));
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const std::string system = "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n";
    struct Case {
        const char* name;
        std::string sections;
        std::string agent;
        const char* command;
        const char* code;
        std::string says;
    };
    const Case cases[] = {
        {"misspelt syspath", "[system]\nsyspath = sytem.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin", "burn", "0x00001000",
         "image check: system image: " + File("sytem.bin") + " does not exist"},
        {"a FIFO as the image", "[system]\nsyspath = fifo.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin",
         "burnone system", "0x00001001", File("fifo.bin") + " is a FIFO"},
        {"a folder as the image", "[system]\nsyspath = folder.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin",
         "burn", "0x00001001", File("folder.bin") + " is a folder"},
        // Loads, but routes the CP system image nowhere.
        {"CP system listed twice",
         system + "[cp_system]\ncp_syspath = flex.bin\nburnaddr = 0x8800000\n"
                  "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_spec_images = cp_system cp_system\n",
         "agentboot.bin", "burn", "0x00000002", "image check: cp_system is to be burned but goes to no flash"},
        {"an external storage not configured",
         system + ap + "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0x1000\nstorage_type = EFX\n",
         "agentboot.bin", "burnone flexfile0", "0x0000003f", "storage \"EFX\" is neither a flash nor an external storage"},
        {"no agent", system + ap, "nosuch.bin", "burnag", "0x00001000",
         "agentboot image: " + File("nosuch.bin") + " does not exist"},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.sections, c.agent);
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(At(r, c.says), std::string::npos) << r.output;
        EXPECT_NE(At(r, "step image check, ret="), std::string::npos) << r.output;
        // The closing line names the line, the step and the code.
        const auto code = std::stoul(c.code, nullptr, 16);
        EXPECT_NE(At(r, SharedDefs::StrFormat("failed: line 0, port %s, step image check, ret=0x%lx", board.Port().c_str(), code)),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    EXPECT_TRUE(board.Events("landed").empty());
    EXPECT_TRUE(board.Events("burned").empty());
}

TEST_F(BurnCheckCli, ASkippedCpSystemImageWithoutAFileIsLeftOut) {
    Configure("[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
              "[cp_system]\ncp_syspath =\ncp_sysloadskip = 1\nburnaddr = 0x8800000\n"
              "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n");
    auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(At(r, "Burn OK!"), std::string::npos) << r.output;
    board.PowerCycle();
    r = Run("burnone cp_system");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(At(r, "TryDownload skip"), std::string::npos) << r.output;

    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
    const auto flash = board.Region("ap_flash");
    ASSERT_GE(flash.size(), 9000u);
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 9000, [](std::uint8_t b) { return b == 'b'; }));
    EXPECT_TRUE(board.Region("cp_flash").empty());
}

TEST_F(BurnCheckCli, AnImageOutsideItsFlashWindowIsWarnedAboutBeforeTheConnect) {
    // 0x40000 is no logical address of the AP flash: the system image goes
    // where the board puts such an address, outside its flash.
    Configure("[system]\nsyspath = system.bin\nburnaddr = 0x40000\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::size_t warning =
        At(r, "system image at burn address 0x40000, 5000 bytes, lies outside the AP flash window 0x800000-0xc00000");
    ASSERT_NE(warning, std::string::npos) << r.output;
    EXPECT_LT(warning, At(r, "TryDownload agentboot")) << r.output;
    EXPECT_NE(At(r, "Burn OK!"), std::string::npos) << r.output;
    board.Stop();
    EXPECT_FALSE(board.Events("burned").empty());
    EXPECT_FALSE(SystemBurned(board));
}

} // namespace
