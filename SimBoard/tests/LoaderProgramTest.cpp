// The simboard program's loader knobs, through the tool's own serial port code.
#include <gtest/gtest.h>

#include "LoaderHarness.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"

namespace SimBoardTest {
namespace {

// Starts the real simboard program in secure agent mode with UUID A1B2 and a CP window of 0x200000
// bytes at 0x9000000. A fault rule drops the board's first UUID reply, and the test then talks to
// the board through the tool's serial port code.
TEST(LoaderProgram, SecureBoardOnTheLine) {
    TestSupport::SimBoardProcess board({"--start", "agent", "--secure", "--uuid", "A1B2", "--cp-window",
                                        "0x9000000:0x200000", "--fault", "drop:uuid:1"});
    // The handler discards every serial warning the port raises during this test.
    SharedDefs::SetSerialWarningHandler([](const std::string&) {});
    auto port = SharedDefs::MakeSerialPort(board.Port(), 115200, SharedDefs::Seconds(1));
    port->Open();
    // Writes a frame and reads up to `expect` bytes, so a reply that never comes reads back empty
    // once the port's timeout runs out.
    auto ask = [&](const Bytes& out, std::size_t expect) {
        port->Write(out);
        return port->Read(expect);
    };
    auto frame = [](std::uint8_t cmd, const Bytes& data, std::uint8_t cid, std::uint8_t ncid) {
        return EncodeHostFrame(Framing::Agent, cmd, 0, data, cid, ncid);
    };
    // An 80-byte negotiation request whose bytes 68 and 69 offer the ID pair 0x11/0x22, which
    // every later frame then carries as its CID and NCID.
    Bytes request(80, 0);
    request[68] = 0x11;
    request[69] = 0x22;

    EXPECT_EQ(ask(Hex("CDD3022B CDD3022B"), 4), Hex("CDD3022B"));
    // Byte 21 of the negotiation reply is the mode, and 1 means the secure board took the offered
    // pair.
    EXPECT_EQ(Accepted(ask(frame(LoaderCmd::Nego, request, 0x4C, 0xB3), 32)).at(21), 1);
    const Bytes uuid = frame(LoaderCmd::Uuid, Hex("01E0"), 0x11, 0x22);
    // The short timeout lets the read of the dropped UUID reply give up quickly; the one-second
    // timeout comes back before the retry is answered.
    port->SetTimeout(SharedDefs::Seconds(0.2));
    EXPECT_EQ(ask(uuid, 12), Bytes{}); // dropped: the host retries
    port->SetTimeout(SharedDefs::Seconds(1));
    EXPECT_EQ(Accepted(ask(uuid, 12)), Hex("A1B2"));
    const Bytes write = frame(LoaderCmd::MemWrite, WriteCell(0x9100000, Hex("0102")), 0x11, 0x22);
    EXPECT_EQ(Accepted(ask(write, 10)), Bytes{});
    board.Stop();
    // 0x9100000 lies 0x100000 into the CP window that starts at 0x9000000, so the region reads
    // 0x100000 zero bytes and then the two written bytes.
    EXPECT_EQ(board.Region("cp_flash"), Cat({Bytes(0x100000, 0), Hex("0102")}));
    EXPECT_EQ(board.Await("negotiated").size(), 1u);
    EXPECT_TRUE(board.Violations().empty());
}

// Each bad option set must make the program exit with a positive code.
TEST(LoaderProgram, RefusesBadLoaderOptions) {
    TestSupport::TempDir dir;
    for (std::vector<std::string> args : {
             std::vector<std::string>{"--ap-window", "0x800000"},
             std::vector<std::string>{"--cp-window", "0x8800000:0"},
             std::vector<std::string>{"--cp-window", "0xFFFFF000:0x2000"},
             std::vector<std::string>{"--ap-window", "-1:5"},
             std::vector<std::string>{"--chip-id", "0x12"},
         }) {
        // The program path and the link option go in front, so args[3] and args[4] are the bad
        // option and its value, printed when a case fails.
        args.insert(args.begin(), {BURN_SIMBOARD_PATH, "--link", dir.Path("p")});
        EXPECT_GT(TestSupport::WaitExit(TestSupport::Spawn(args)), 0) << args[3] << " " << args[4];
    }
}

} // namespace
} // namespace SimBoardTest
