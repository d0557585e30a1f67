// The simboard program on a pseudo-terminal, driven through the tool's own
// serial port code.
#include <gtest/gtest.h>

#include <filesystem>

#include "BoardHarness.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"

namespace SimBoardTest {
namespace {

using SharedDefs::Seconds;
using TestSupport::SimBoardProcess;

// Owns one serial port on the board's link, made with a one-second read timeout and opened at
// construction; it lives as long as the Line, so a scope closes the host's side of the line.
class Line {
public:
    // The warning handler is installed before Open, so warnings raised while opening are swallowed
    // too.
    explicit Line(const std::string& name, int baud = 115200) : port_(SharedDefs::MakeSerialPort(name, baud, Seconds(1))) {
        // A pseudo-terminal has no modem lines; that is no news here.
        SharedDefs::SetSerialWarningHandler([](const std::string&) {});
        port_->Open();
    }
    // Writes, then reads up to expect bytes; a board that stays silent yields fewer bytes, or
    // none, once the timeout passes, which is how dropped answers show up as Bytes{}.
    Bytes Exchange(const Bytes& out, std::size_t expect) {
        port_->Write(out);
        return port_->Read(expect);
    }
    // Adapts Exchange to the Ask callable that Transaction drives; it captures this, so it must
    // not be used after the Line is gone.
    SimBoardTest::Ask Asker() {
        return [this](const Bytes& out, std::size_t expect) { return Exchange(out, expect); };
    }
    SharedDefs::SerialPort& Port() { return *port_; }

private:
    std::unique_ptr<SharedDefs::SerialPort> port_;
};

TEST(Program, PublishesItsPortAndOutlivesTheHost) {
    SimBoardProcess board;
    // rfind with position 0 is a starts-with test: the published name must be a symlink into
    // /dev/pts.
    EXPECT_EQ(std::filesystem::read_symlink(board.Port()).string().rfind("/dev/pts/", 0), 0u);
    // Two rounds, each with a fresh Line that closes at the end of the loop body, show that the
    // board keeps answering after a host closes the line.
    for (int open = 0; open < 2; ++open) {
        Line line(board.Port());
        // The preamble pair goes in and one 4-byte copy of it comes back.
        EXPECT_EQ(line.Exchange(Hex("00D3022B00D3022B"), 4), Hex("00D3022B"));
    }
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(board.Port())));
    // Events are read only after Stop, so the stop event is already in the log.
    const auto events = board.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front()["event"], "start");
    EXPECT_EQ(events.back()["event"], "stop");
}

TEST(Program, RefusesBadStarts) {
    TestSupport::TempDir dir;
    dir.Write("plain", "not a folder");
    for (std::vector<std::string> args : {
             std::vector<std::string>{"--link", dir.Path("ttyACM7")},
             std::vector<std::string>{"--link", dir.Path("p"), "--fault", "drop:data"},
             std::vector<std::string>{"--link", dir.Path("p"), "--rom-version", "zz"},
             std::vector<std::string>{"--link", dir.Path("p"), "--start", "ram"},
             std::vector<std::string>{"--link", dir.Path()}, // a folder, not a symlink
             std::vector<std::string>{"--link", dir.Path("p"), "--dump-dir", dir.Path("plain")},
             std::vector<std::string>{"--link", dir.Path("p"), "--dump-dir", dir.Path("plain/mem")},
         }) {
        // Putting the program path in front makes args[2] the --link value, which the failure
        // message names and the symlink check tests.
        args.insert(args.begin(), BURN_SIMBOARD_PATH);
        // Each set must end the program with a status above zero and leave no symlink at the link
        // path.
        EXPECT_GT(TestSupport::WaitExit(TestSupport::Spawn(args)), 0) << args[2];
        EXPECT_FALSE(std::filesystem::is_symlink(args[2]));
    }
}

// --help lists every fault kind with its argument, so that a rule can be
// written without the sources at hand.
TEST(Program, HelpListsTheFaultKinds) {
    // The program path is quoted because the shell would otherwise split a path with spaces.
    const auto run = TestSupport::RunShell("'" + std::string(BURN_SIMBOARD_PATH) + "' --help");
    EXPECT_EQ(run.status, 0);
    // Each kind is looked for at the start of a line indented by two spaces and followed by a
    // space, so a kind found only inside other text does not count.
    for (const char* kind : {"drop ", "delay:ms ", "badcrc ", "nack:code ", "selid:id ", "grant:bytes ", "reset ",
                             "vanish ", "short:bytes ", "ids:hex4 ", "estab ", "empty ", "zzzz ", "cut:bytes ",
                             "rstatus:status ", "status:value ", "hold ", "after:k "})
        EXPECT_NE(run.output.find("\n  " + std::string(kind)), std::string::npos) << kind << " missing from\n" << run.output;
}

// The agent goes to the boot ROM with a remap, then an image to the agent; the
// board's memory holds exactly what was sent and its log has no complaint.
TEST(Program, AgentDownloadAndImageTransfer) {
    // A grant of 0x800 limits pieces to 2048 bytes, so the 5000-byte agent body goes as 2048 +
    // 2048 + 904, as checked below.
    SimBoardProcess board({"--grant", "0x800"});
    Line line(board.Port());
    const Bytes agentHeader = ImageHeader(kAgentId, 5000);
    const Bytes agentBody = Pattern(5000, 9);
    const Bytes imageHeader = ImageHeader(0x444B4249, 3000, 0x800000);
    const Bytes imageBody = Pattern(3000, 4);

    EXPECT_EQ(line.Exchange(Hex("00D3022B00D3022B"), 4), Hex("00D3022B"));
    // AssMem and then WriteMem with the 4-byte value 0x1000 come before the agent header; that
    // value is what region rom.mem must hold afterwards.
    EXPECT_EQ(line.Exchange(EncodeHostFrame(Framing::Rom, Cmd::AssMem, 0, Le32(0)), 6), Answer(Framing::Rom, Cmd::AssMem, 0));
    EXPECT_EQ(line.Exchange(EncodeHostFrame(Framing::Rom, Cmd::WriteMem, 0, Le32(0x1000)), 6),
              Answer(Framing::Rom, Cmd::WriteMem, 0));
    Transaction(line.Asker(), Framing::Rom, agentHeader, kHeaderId);
    EXPECT_EQ(Transaction(line.Asker(), Framing::Rom, agentBody, kAgentId), (std::vector<std::size_t>{2048, 2048, 904}));
    // The image goes in agent framing with the same Transaction steps; region names carry IdText
    // of the image id.
    Transaction(line.Asker(), Framing::Agent, imageHeader, kHeaderId);
    Transaction(line.Asker(), Framing::Agent, imageBody, 0x444B4249);

    EXPECT_EQ(board.Region("rom.mem"), Le32(0x1000));
    EXPECT_EQ(board.Region("rom.header"), agentHeader);
    EXPECT_EQ(board.Region("rom.body"), agentBody);
    EXPECT_EQ(board.Region("agent.DKBI.header"), imageHeader);
    EXPECT_EQ(board.Region("agent.DKBI"), imageBody);
    EXPECT_TRUE(board.Violations().empty());
    // Five landed events, one for each region compared above, and a single framing event for the
    // switch to the agent.
    EXPECT_EQ(board.Await("landed", 5).size(), 5u);
    EXPECT_EQ(board.Await("framing").size(), 1u);
    board.Stop();
    // The stop event lists the regions held at the end; five matches the regions written.
    const auto regions = board.Events("stop").at(0)["regions"];
    EXPECT_EQ(regions.size(), 5u);
}

// The dump folder (the test's helper names one that does not exist yet) is
// made at the start and mirrors what lands in memory.
TEST(Program, DumpFolderMadeAtStart) {
    SimBoardProcess board;
    // The dump folder must exist before any byte is sent.
    EXPECT_TRUE(std::filesystem::is_directory(board.DumpDir()));
    Line line(board.Port());
    const Bytes header = ImageHeader(kAgentId, 100);
    EXPECT_EQ(line.Exchange(Hex("00D3022B00D3022B"), 4), Hex("00D3022B"));
    Transaction(line.Asker(), Framing::Rom, header, kHeaderId);
    EXPECT_EQ(board.Region("rom.header"), header);
    EXPECT_TRUE(board.Violations().empty());
    EXPECT_EQ(board.Stop(), 0);
}

TEST(Program, KnobsFromTheCommandLine) {
    // The first GetVersion is nacked with 0x9A, the second is dropped, and the third gets the
    // configured 12-byte version.
    SimBoardProcess board({"--fault", "nack:getversion:1:0x9a", "--fault", "drop:getversion:2", "--rom-version",
                           "0102030405060708090a0b0c"});
    Line line(board.Port());
    const Bytes ver = EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 0, {});
    HostFrame f;
    f.command = Cmd::GetVersion;
    // A ROM nack is 10 bytes and a version answer 18: the 6-byte reply head plus 12 data bytes.
    EXPECT_EQ(line.Exchange(ver, 10), EncodeReply(MakeNack(f, 0x9A), Framing::Rom));
    // The dropped answer costs the full one-second timeout and yields nothing.
    EXPECT_EQ(line.Exchange(ver, 18), Bytes{});
    EXPECT_EQ(line.Exchange(ver, 18), Answer(Framing::Rom, Cmd::GetVersion, 0, Hex("0102030405060708090a0b0c")));
    EXPECT_EQ(board.Await("fault", 2).size(), 2u);
}

TEST(Program, VanishesMidTransfer) {
    SimBoardProcess board({"--fault", "vanish:datahead:1"});
    Line line(board.Port());
    EXPECT_EQ(line.Exchange(Hex("00D3022B00D3022B"), 4), Hex("00D3022B"));
    // GetVersion, SelImage and Verify lead up to the data head; their answers are not checked
    // here.
    line.Exchange(EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 0, {}), 18);
    line.Exchange(EncodeHostFrame(Framing::Rom, Cmd::SelImage, 0, {}), 10);
    line.Exchange(EncodeHostFrame(Framing::Rom, Cmd::Verify, 0, {}), 6);
    // The data head is written without a read, since the vanish fault means no answer comes.
    line.Port().Write(EncodeHostFrame(Framing::Rom, Cmd::DataHead, 0, Le32(100)));
    ASSERT_TRUE(board.WaitFor("vanished"));
    // Once the board has vanished, reading must throw SerialPortError within three one-byte reads
    // instead of returning empty.
    EXPECT_THROW(
        {
            for (int i = 0; i < 3; ++i) line.Port().Read(1);
        },
        SharedDefs::SerialPortError);
    EXPECT_EQ(board.Stop(), 0);
    // Stop still returns 0 after a vanish, and the link is removed.
    EXPECT_FALSE(std::filesystem::is_symlink(board.Port()));
}

// SIGUSR2 releases a hold: the host waits inside the exchange as long as the
// test wants, then gets its answer and the next.
TEST(Program, HoldUntilReleased) {
    SimBoardProcess board({"--fault", "hold:getversion:1"});
    Line line(board.Port());
    const Bytes ver = EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 0, {});
    // The version request is only written; the answer stays held until Release.
    line.Port().Write(ver);
    ASSERT_TRUE(board.WaitFor("held"));
    // The preamble pair is sent behind the held request; its echo must also wait, so answers keep
    // their order.
    line.Port().Write(Hex("00D3022B00D3022B"));
    // A short timeout keeps the "nothing while held" check at 0.2 s; the longer one afterwards
    // leaves room for both answers.
    line.Port().SetTimeout(Seconds(0.2));
    EXPECT_TRUE(line.Port().Read(1).empty()) << "nothing while held";
    board.Release();
    line.Port().SetTimeout(Seconds(10));
    Bytes both = Answer(Framing::Rom, Cmd::GetVersion, 0, Hex("090001000000000000000000"));
    both.insert(both.end(), {0x00, 0xD3, 0x02, 0x2B});
    EXPECT_EQ(line.Port().Read(both.size()), both);
    EXPECT_TRUE(board.Violations().empty());
}

TEST(Program, PowerCycleBackToTheBootRom) {
    SimBoardProcess board({"--start", "agent"});
    Line line(board.Port());
    // Started in the agent, the board echoes the pair with 0xAA as its first byte; after
    // PowerCycle the ROM echoes the 0x00 pair again.
    EXPECT_EQ(line.Exchange(Hex("AAD3022BAAD3022B"), 4), Hex("AAD3022B"));
    board.PowerCycle();
    EXPECT_EQ(line.Exchange(Hex("00D3022B00D3022B"), 4), Hex("00D3022B"));
}

// Paced, a piece takes its time on the wire at the host's baud rate.
TEST(Program, PacingFollowsTheHostsBaudRate) {
    // A grant of 0x10000 exceeds the 4000-byte piece, so each run's time is set by pacing alone.
    const Bytes piece = Pattern(4000);
    auto timed = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"--grant", "0x10000"});
        SimBoardProcess board(options);
        Line line(board.Port(), 38400);
        // Three seconds gives the paced run, about one second on the wire, room to finish within
        // one read.
        line.Port().SetTimeout(Seconds(3));
        const auto start = std::chrono::steady_clock::now();
        Transaction(line.Asker(), Framing::Rom, piece, kHeaderId);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // 4000 bytes and a few frames at 38400 baud: a little over 1.04 s.
    EXPECT_GE(timed({"--pace"}), 1.04);
    // 4000 bytes at ten bits each on 38400 baud take 40000 / 38400 ≈ 1.042 s paced; unpaced, the
    // run must finish well under that.
    EXPECT_LT(timed({}), 0.9);
}

} // namespace
} // namespace SimBoardTest
