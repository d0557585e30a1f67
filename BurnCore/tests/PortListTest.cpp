// list_com and FindCom against injected ports that are pseudo-terminals, one
// of them held by a line's port object.
#include <gtest/gtest.h>

#include "setup/PortList.h"
#include "StaticPortEnumerator.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/PtyPair.h"

using namespace BurnCore;
using namespace std::chrono_literals;

namespace {

const char* Header = "----- useful serial port list ------------------------";

class PortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ports' "no modem lines" warnings are not under test here.
        SharedDefs::SetSerialWarningHandler([](const std::string&) {});
        line->Open(); // a line is burning on this port
    }
    void TearDown() override { SharedDefs::SetSerialWarningHandler(nullptr); }

    PortEntry Entry(const TestSupport::PtyPair& pty, const char* hwid) const {
        return {pty.SlavePath(), "pseudo-terminal", hwid};
    }

    TestSupport::PtyPair busyPty, freePty, laterPty;
    std::unique_ptr<SharedDefs::SerialPort> line =
        SharedDefs::MakeSerialPort(busyPty.SlavePath(), 115200, 500ms);
    std::vector<PortEntry> plist{Entry(busyPty, "USB VID:PID=6E2F:0001 SER=1"),
                                 Entry(freePty, "USB VID:PID=0403:6001 SER=2"),
                                 {"/dev/ttyGONE99", "unplugged since start-up", "n/a"}};
};

TEST_F(PortListTest, NoPortGivesExactlyThreeLines) {
    EXPECT_EQ(ListComLines({}), (std::vector<std::string>{Header, "No useful port!", ""}));
}

TEST_F(PortListTest, HeldAndVanishedPortsAreBusyAndTheHolderIsUndisturbed) {
    EXPECT_EQ(ListComLines(plist),
              (std::vector<std::string>{Header, "- Port : " + busyPty.SlavePath() + ", busy",
                                        "- Port : " + freePty.SlavePath(),
                                        "- Port : /dev/ttyGONE99, busy", ""}));

    // The line's port is still open and carries bytes both ways.
    ASSERT_TRUE(line->IsOpen());
    busyPty.Send({0x5A, 0xA5});
    EXPECT_EQ(line->Read(2), (std::vector<std::uint8_t>{0x5A, 0xA5}));
    line->Write(std::vector<std::uint8_t>{0x33});
    EXPECT_EQ(busyPty.Receive(1), std::vector<std::uint8_t>{0x33});

    // The free port was closed again after the listing: a line can take it.
    auto other = SharedDefs::MakeSerialPort(freePty.SlavePath());
    EXPECT_NO_THROW(other->Open());

    // Once the line lets go, its port is listed free.
    line->Close();
    EXPECT_EQ(ListComLines({plist[0]})[1], "- Port : " + busyPty.SlavePath());
}

TEST_F(PortListTest, FindComSeesThePortsOfTheMoment) {
    StaticPortEnumerator ports(plist);
    EXPECT_EQ(FindCom(busyPty.SlavePath(), ports), 1); // busy still counts as present
    EXPECT_EQ(FindCom(freePty.SlavePath(), ports), 1);
    EXPECT_EQ(FindCom(laterPty.SlavePath(), ports), 0);
    // Exact name only.
    EXPECT_EQ(FindCom(freePty.SlavePath() + "0", ports), 0);
    EXPECT_EQ(FindCom(freePty.SlavePath().substr(1), ports), 0);
    EXPECT_EQ(FindCom("", ports), 0);

    // Plugged in after start-up: found now, but not in the start-up listing.
    auto now = plist;
    now.push_back(Entry(laterPty, "n/a"));
    ports.SetPorts(now);
    EXPECT_EQ(FindCom(laterPty.SlavePath(), ports), 1);
    for (const auto& text : ListComLines(plist))
        EXPECT_EQ(text.find(laterPty.SlavePath()), std::string::npos);

    ports.SetPorts({});
    EXPECT_EQ(FindCom(busyPty.SlavePath(), ports), 0);
}

} // namespace
