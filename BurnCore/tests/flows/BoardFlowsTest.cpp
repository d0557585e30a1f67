// The burn flows against the simulated board, through the real line, the
// real configuration load and image set: a whole set and each image type
// burned, the board's memory equal to the images, fault knobs giving their
// codes, a retried fault still ending well, and a board that disappears
// mid-image taking the device-loss path.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "setup/ArgCopies.h"
#include "BurnCore/ImageLookups.h"
#include "front/FailureNote.h"
#include "setup/ParaLoadFront.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "FreshToolState.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"
#include "line/FlashOperation.h"
#include "line/ImageDld.h"
#include "TestSupport/ProductFile.h"

using namespace BurnCore;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// A line worker for tests: the tool's image lock, no progress totals.
class TestLine : public FlashOperation {
public:
    // `Registered` runs inside the base initializer, so the "Thread0" log module exists before
    // `FlashOperation` is built with that name; the log lines then start with "[Thread0]".
    TestLine() : FlashOperation(Registered("Thread0")) {}
    static std::string Registered(std::string name) {
        Journal::LogMgr::Instance().AddMod(name);
        return name;
    }
    // The flows lock and unlock the tool's shared image lock through these two overrides, so calls
    // must pair.
    void ImageLock() override { ToolState::Instance().ImgLock().lock(); }
    void ImageUnLock() override { ToolState::Instance().ImgLock().unlock(); }
    void LineOpSnap(const std::string&) override {}
    std::int64_t GetDetectPara() override { return 0; }
    std::int64_t GetLineId() const override { return 0; }
};

// Gives each seed a different image of its own. Worked: i=0 with seed 1 gives 17, i=1 gives 148,
// and i=256 gives 18 because the i>>8 term adds 1. That term keeps the bytes from repeating every
// 256.
Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return b;
}

// Where a body must land: region and offset.
struct Landing {
    std::string region;
    std::size_t offset;
};

class BoardFlows : public ::testing::Test {
protected:
    // The images and where each lands on the board.
    std::map<std::string, Bytes> body;
    // Each offset is the configured burn address minus the region base. Bootloader 0x800000 lands
    // at AP offset 0x0, system 0x840000 at 0x40000, and cp_system 0x8810000 at CP offset 0x10000.
    // flexfile1's 0x1000 is already an offset in the external storage EF.
    std::map<std::string, Landing> where = {
        {"bootloader", {"ap_flash", 0x0}},       {"bootld2", {"ap_flash", 0x20000}},
        {"system", {"ap_flash", 0x40000}},       {"cp_system", {"cp_flash", 0x10000}},
        {"flexfile0", {"ap_flash", 0x300000}},   {"flexfile1", {"ext.EF", 0x1000}},
    };

    // Resets the tool state before any file is written. Each body goes to "<type>.bin", the file
    // names the configuration refers to.
    void SetUp() override {
        BurnCore::Testing::FreshToolState();
        body["agentboot"] = Pattern(3000, 1);
        body["bootloader"] = Pattern(20000, 2);
        body["bootld2"] = Pattern(9000, 3);
        body["system"] = Pattern(150000, 4);
        body["cp_system"] = Pattern(40000, 5);
        body["flexfile0"] = Pattern(5000, 6); // the choice for chip 12ab
        body["flexfile1"] = Pattern(7000, 7);
        for (const auto& [type, bytes] : body) dir.Write(type + ".bin", bytes);
        // The flexfile0 file chosen for chip id 0000; its bytes differ from flexfile0.bin, so a
        // wrong choice shows in `ExpectLanded`.
        dir.Write("flex_other.bin", Pattern(5000, 8));
    }
    void TearDown() override { ToolState::Instance().ResetForTests(); }

    // Loads a configuration naming the board's port; cpOnCp puts the CP
    // system image into the CP flash, else into the AP flash; extra goes
    // into [control].
    void Load(const std::string& port, bool cpOnCp = true, const std::string& extra = "", bool skipSystem = false) {
        // `extra` is spliced in at the end of [control], so it must end with a newline.
        // `skipSystem` sets `sysloadskip`, and `cpOnCp` picks a burn address in the CP window
        // (0x8810000) or the AP window (0x860000).
        std::string cfg = "[config]\nlinenum = 1\nline_0_com = " + port +
                          "\n"
                          "[agentboot]\nagpath = agentboot.bin\ntool_basedir = 0\n"
                          "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                          "[bootld2]\nblpath = bootld2.bin\nburnaddr = 0x820000\n"
                          "[system]\nsyspath = system.bin\nburnaddr = 0x840000\nsysloadskip = " +
                          std::string(skipSystem ? "1" : "0") +
                          "\n"
                          "[cp_system]\ncp_syspath = cp_system.bin\nburnaddr = " +
                          std::string(cpOnCp ? "0x8810000" : "0x860000") +
                          "\n"
                          "[control]\ndetect = 0\nexternreset = dummy\nmsg_waittime = 2\nbootloader2_support = 1\n" +
                          extra +
                          "[storage_cfg]\n"
                          "ext_stor_info = NAME:EF,BASE_LNA:0x40000000,BASE_SIZE:0x100000\n";
        // The storage list and the spec-image list follow the same flag. With a CP flash,
        // cp_system is listed for it; without one, it is listed for the AP flash.
        cfg += cpOnCp ? "opt_storage_list = ap_flash cp_flash EF\ncp_flash_spec_images = cp_system\n"
                      : "opt_storage_list = ap_flash EF\nap_flash_spec_images = cp_system\n";
        // flexfile0 takes its file from the chip id by ordered index: chip 0000 gets
        // flex_other.bin, chip 12ab gets flexfile0.bin. flexfile1 lands in EF at offset 0x1000.
        cfg += "[flexfile0]\nburnaddr = 0xb00000\nchoose_path_by_chipid = 1\n"
               "select_chipid_mode = file_chipid_by_ordered_index\n"
               "filepath = flex_other.bin\nindex0_chipid = 0000\nfilepath1 = flexfile0.bin\nindex1_chipid = 12ab\n"
               "[flexfile1]\nfilepath = flexfile1.bin\nburnaddr = 0x1000\nstorage_type = EF\n";
        const std::string path = dir.Write("config.ini", cfg);
        ASSERT_EQ(BurnCore::Testing::LoadTopConfig(path), 0) << cap.Text();
    }

    // Each run takes a fresh copy of the loaded arguments and sets only the image type; "burn"
    // runs the whole set, and any other command runs one image.
    int Run(const std::string& cmd, const std::string& imgtype = "") {
        auto args = GetCopyFromPLArgs().args;
        args->imgtype = imgtype;
        return cmd == "burn" ? line->Burn(*args) : line->BurnOne(*args);
    }

    // Returns -1 when the download manager holds no status for that image.
    int State(const std::string& type) {
        const auto stat = line->tDLDMgr.GetDLDStat(ImageDld(GetGLImgInfoByType(type)));
        return stat ? stat->dldstate.load() : -1;
    }

    void ExpectLanded(TestSupport::SimBoardProcess& board, const std::string& type) {
        const Landing& l = where.at(type);
        const Bytes region = board.Region(l.region);
        const Bytes& want = body.at(type);
        // Checks the region is long enough before comparing, so the byte compare below never reads
        // past its end.
        ASSERT_GE(region.size(), l.offset + want.size()) << type;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), region.begin() + static_cast<std::ptrdiff_t>(l.offset)))
            << type << " differs in " << l.region;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
    // A line keeps its agent status between commands: a new board gets a
    // new line.
    std::unique_ptr<TestLine> line = std::make_unique<TestLine>();
};

} // namespace

TEST_F(BoardFlows, BurnsTheWholeSetAndEachTypeOntoTheBoard) {
    TestSupport::SimBoardProcess board({"--chip-id", "12ab"});
    Load(board.Port());
    ASSERT_EQ(Run("burn"), 0) << cap.Text();
    EXPECT_EQ(cap.lines().back().text, "[Thread0]    Burn OK!");
    for (const char* type : {"bootloader", "bootld2", "system", "cp_system"})
        EXPECT_EQ(State(type), SharedDefs::gdldsuccess) << type;
    // The board is stopped before its violations and memory are read.
    board.Stop();
    // gtest evaluates the streamed message only when the expectation fails, so `front()` is read
    // only when there are violations.
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    for (const char* type : {"bootloader", "bootld2", "system", "cp_system"}) ExpectLanded(board, type);
}

TEST_F(BoardFlows, BurnsEachTypeAlone) {
    TestSupport::SimBoardProcess board({"--chip-id", "12ab"});
    Load(board.Port());
    for (const char* type : {"bootloader", "bootld2", "system", "cp_system", "flexfile0", "flexfile1"}) {
        // Clearing the capture before each image makes `back()` that image's own closing line.
        cap.clear();
        ASSERT_EQ(Run("burnone", type), 0) << type << "\n" << cap.Text();
        EXPECT_EQ(cap.lines().back().text, "[Thread0]    Burn OK!") << type;
        EXPECT_EQ(State(type), SharedDefs::gdldsuccess) << type;
    }
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    for (const char* type : {"bootloader", "bootld2", "system", "cp_system", "flexfile0", "flexfile1"})
        ExpectLanded(board, type);
}

TEST_F(BoardFlows, CpSystemOnTheApFlashAndSkippedImages) {
    TestSupport::SimBoardProcess board;
    // No CP flash is listed and the system image is skipped; cp_system's burn address 0x860000 is
    // AP offset 0x60000.
    Load(board.Port(), false, "", true);
    where["cp_system"] = {"ap_flash", 0x60000};
    ASSERT_EQ(Run("burn"), 0) << cap.Text();
    EXPECT_TRUE(cap.Contains("Burn OK!"));
    EXPECT_EQ(State("system"), SharedDefs::gdldskip);
    EXPECT_EQ(State("cp_system"), SharedDefs::gdldsuccess);
    board.Stop();
    ExpectLanded(board, "cp_system");
    // Exactly three images are burned, because the system image is skipped.
    EXPECT_EQ(board.Await("burned", 3).size(), 3u) << "bootloader, second bootloader, CP system";
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

TEST_F(BoardFlows, FaultKnobsGiveTheirCodesNeverBurnOk) {
    struct Case {
        std::vector<std::string> options;
        // -1 accepts any nonzero result.
        int result; // -1: any failure
        const char* line;
    };
    const Case cases[] = {
        // A refused trigger: the exchange's NACK result.
        {{"--fault", "nack:burnone:1:0x82"}, 1, "LPCBurnOneTrig failed(0x1)"},
        // The agent's burn status: the body does not fit the flash.
        {{"--ap-window", "0x800000:0x50000"}, 2, "TryDownload failed(0x2)"},
        {{"--fault", "nack:agent.datahead:1+:0x82"}, -1, "TryDownload failed(0x"},
        {{"--fault", "drop:sync:1+"}, SharedDefs::AgentBootSyncErr, "step loader sync"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        TestSupport::SimBoardProcess board(c.options);
        // A new board needs a new line, since a line keeps its agent status between commands; the
        // configuration is then loaded for the new port.
        line = std::make_unique<TestLine>();
        Load(board.Port());
        cap.clear();
        const int ret = Run("burnone", "system");
        if (c.result >= 0) {
            EXPECT_EQ(ret, c.result) << cap.Text();
        } else {
            EXPECT_NE(ret, 0);
        }
        // The cause in the log or in the closing line the flow leaves.
        const std::string closing = BurnCore::TakeFailureNote().value_or("");
        EXPECT_TRUE(cap.Contains(c.line) || closing.find(c.line) != std::string::npos) << cap.Text() << closing;
        EXPECT_FALSE(cap.Contains("Burn OK!"));
        EXPECT_NE(closing.find("burnone failed: line 0, port " + board.Port()), std::string::npos) << closing;
    }
}

TEST_F(BoardFlows, ARetriedFaultStillEndsInBurnOk) {
    // Two faults, a dropped agent data message and a bad CRC on the trigger, are each retried, and
    // the image must still land whole.
    TestSupport::SimBoardProcess board({"--fault", "drop:agent.data:3", "--fault", "badcrc:burnone:1"});
    Load(board.Port());
    ASSERT_EQ(Run("burnone", "system"), 0) << cap.Text();
    EXPECT_TRUE(cap.Contains("Burn OK!"));
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    ExpectLanded(board, "system");
}

TEST_F(BoardFlows, ABoardThatDisappearsMidImageTakesTheDeviceLossPath) {
    TestSupport::SimBoardProcess board({"--fault", "vanish:agent.data:5"});
    Load(board.Port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Run("burnone", "system"), 0);
    // A vanished board must take the device-loss path quickly; ten seconds or more means the flow
    // sat through its retries instead.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "waited out retries";
    EXPECT_TRUE(cap.Contains("Not Close(" + board.Port() + ")")) << cap.Text();
    EXPECT_FALSE(cap.Contains("Burn OK!"));
}

TEST_F(BoardFlows, APortLeftOpenIsClosedWithTheCommandsParameters) {
    TestSupport::SimBoardProcess board;
    Load(board.Port());
    auto args = GetCopyFromPLArgs().args;
    args->memaddr = 0x800000;
    args->memlen = 16;
    args->memrbf = dir.Path("mem.bin");
    // A memory read of 16 bytes at 0x800000 into mem.bin.
    ASSERT_EQ(line->MemRead(*args), 0) << cap.Text();
    // A plain loader call leaves the port open...
    EXPECT_FALSE(SharedDefs::ProbePortFree(board.Port()));
    // ...until the command's parameters go.
    args.reset();
    EXPECT_TRUE(SharedDefs::ProbePortFree(board.Port()));
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}
