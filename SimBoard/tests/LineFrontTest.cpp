// The rate check, the AT-command listener and the assist line, in-process.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BoardHarness.h"
#include "SimBoard/AssistLine.h"
#include "SimBoard/EscapedText.h"
#include "SimBoard/LineFront.h"

namespace SimBoardTest {
namespace {

// The boot ROM preamble pair, and the single preamble the board answers it with.
const Bytes kPair = Hex("00D3022B00D3022B");
const Bytes kEcho = Hex("00D3022B");

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts a LineFront before the board. An AtCommand listener on the same link and log is built only
// when AT options are given.
struct FrontHarness : Harness {
    explicit FrontHarness(LineRates rates, std::optional<AtOptions> at = std::nullopt, Framing start = Framing::Rom)
        : Harness({}, start), front(board, log, rates, at ? std::optional<AtCommand>(AtCommand(link, log, *at)) : std::nullopt) {}
    Bytes Send(const Bytes& in, int baud) {
        // Clearing the output makes each Send return only this call's answer.
        link.out.clear();
        front.Receive(in, baud);
        return link.out;
    }
    LineFront front;
};

// The AT rate, the command text that triggers a reset, and the reply text.
const AtOptions kAt{9600, Text("at+tqrst=delay,200\r\n"), Text("OK\r\n")};

TEST(LineFront, BytesAtARateTheBoardIsNotAtAreDroppedAsViolations) {
    struct Case {
        const char* name;
        LineRates rates;
        Framing framing;
        int hostBaud;
        bool answered;
    } cases[] = {
        {"no rates: any rate goes", {}, Framing::Rom, 9600, true},
        {"boot ROM at its rate", {115200, 1500000}, Framing::Rom, 115200, true},
        {"boot ROM spoken to at the agent's rate", {115200, 1500000}, Framing::Rom, 1500000, false},
        {"agent spoken to at the line rate", {115200, 1500000}, Framing::Agent, 115200, false},
        {"agent at its rate", {115200, 1500000}, Framing::Agent, 1500000, true},
        {"agent without a rate of its own keeps the line's", {115200, std::nullopt}, Framing::Agent, 115200, true},
    };
    // Each case sends its framing's preamble pair at hostBaud. A wrong rate must give no answer
    // and exactly one "wrong-baud" violation.
    for (const auto& c : cases) {
        FrontHarness h(c.rates, std::nullopt, c.framing);
        const Bytes word = c.framing == Framing::Rom ? kPair : Hex("AAD3022BAAD3022B");
        EXPECT_EQ(h.Send(word, c.hostBaud).empty(), !c.answered) << c.name;
        const auto v = h.Events("violation");
        ASSERT_EQ(v.size(), c.answered ? 0u : 1u) << c.name;
        if (!c.answered) {
            EXPECT_EQ(v[0]["kind"], "wrong-baud") << c.name;
            EXPECT_EQ(v[0]["baud"], c.hostBaud) << c.name;
            // The violation's length counts the 8 dropped bytes.
            EXPECT_EQ(v[0]["length"], 8) << c.name;
        }
    }
}

// The rate follows the board: after the agent takes over, the line rate is wrong.
TEST(LineFront, ExpectedRateFollowsTheFramingAndAPowerCycle) {
    FrontHarness h({115200, 921600});
    EXPECT_EQ(h.front.ExpectedRate(), 115200);
    // The switch takes effect after the board answers the pair below, so the front then expects
    // the agent rate.
    h.board.SwitchFramingAfterReply(Framing::Agent);
    h.Send(kPair, 115200);
    EXPECT_EQ(h.front.ExpectedRate(), 921600);
    // A power cycle returns the board to the boot ROM and the front to the line rate.
    h.board.PowerCycle();
    EXPECT_EQ(h.front.ExpectedRate(), 115200);
}

TEST(LineFront, AtCommandAtItsRateIsAnsweredAndRestartsTheBoard) {
    // The agent runs at the line rate, since its own rate is unset, while the AT listener waits at
    // 9600.
    FrontHarness h({115200, std::nullopt}, kAt, Framing::Agent);
    const Bytes cmd = kAt.command;
    // In two pieces: nothing until it is whole.
    EXPECT_EQ(h.Send(Bytes(cmd.begin(), cmd.begin() + 5), 9600), Bytes{});
    EXPECT_EQ(h.Send(Bytes(cmd.begin() + 5, cmd.end()), 9600), Text("OK\r\n"));
    ASSERT_EQ(h.Events("at-reset").size(), 1u);
    // The event records the command bytes as hex.
    EXPECT_EQ(h.Events("at-reset")[0]["hex"], HexText(cmd.data(), cmd.size()));
    EXPECT_EQ(h.Events("power-cycle").size(), 1u);
    EXPECT_EQ(h.board.CurrentFraming(), Framing::Rom);
    // After the reset the boot ROM is back and answers a preamble pair at 115200.
    EXPECT_EQ(h.Send(kPair, 115200), kEcho);
    EXPECT_TRUE(h.Events("violation").empty());
}

TEST(LineFront, WrongAtTextIsAViolationAndNoReset) {
    struct Case {
        const char* name;
        Bytes in;
        bool quietGap;
    } cases[] = {
        {"another command", Text("at+cfun=0\r\n"), false},
        {"cut short", Text("at+tqrst"), true},
    };
    for (const auto& c : cases) {
        FrontHarness h({115200, std::nullopt}, kAt);
        // Neither case is answered. The cut-short text is judged only at the quiet gap.
        EXPECT_EQ(h.Send(c.in, 9600), Bytes{}) << c.name;
        if (c.quietGap) h.front.QuietGap();
        EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{"wrong-at-command"}) << c.name;
        EXPECT_TRUE(h.Events("power-cycle").empty()) << c.name;
        // The refused text is discarded, leaving nothing pending.
        EXPECT_FALSE(h.front.Pending()) << c.name;
    }
}

// Without a text, whatever comes at the AT rate up to a quiet gap is the command.
TEST(LineFront, AtListenerWithoutTextTakesWhatComesUpToAQuietGap) {
    // An empty command text, so any bytes at the AT rate count as the command.
    FrontHarness h({115200, std::nullopt}, AtOptions{9600, {}, Text("OK")});
    EXPECT_EQ(h.Send(Text("AT+R"), 9600), Bytes{});
    EXPECT_EQ(h.Send(Text("ST\r\n"), 9600), Bytes{});
    // Nothing is sent while the bytes wait for a quiet gap.
    EXPECT_TRUE(h.front.Pending());
    h.front.QuietGap();
    EXPECT_EQ(h.link.out, Text("OK"));
    ASSERT_EQ(h.Events("at-reset").size(), 1u);
    // Both pieces join into one command text.
    EXPECT_EQ(h.Events("at-reset")[0]["text"], "AT+RST\r\n");
    EXPECT_EQ(h.Events("power-cycle").size(), 1u);
}

// When the board listens at the AT rate too, only bytes that begin the
// command go to the AT listener.
TEST(LineFront, SharedRateSplitsByContent) {
    // Board and AT listener share 9600, so the preamble pair goes to the board and the AT text to
    // the listener.
    FrontHarness h({9600, std::nullopt}, kAt);
    EXPECT_EQ(h.Send(kPair, 9600), kEcho);
    EXPECT_EQ(h.Send(kAt.command, 9600), Text("OK\r\n"));
    EXPECT_EQ(h.Events("power-cycle").size(), 1u);
    EXPECT_TRUE(h.Events("violation").empty());
}

TEST(AssistLine, EachLineIsLoggedAndAnswered) {
    RecordingLink link;
    EventLog log;
    // Gives one reply per complete line.
    AssistLine line(link, log, Text("+OK\r\n"));
    line.Receive(Text("AT+DL"), 115200);
    EXPECT_EQ(link.out, Bytes{});
    // Completes "AT+DLBOOT\r\n", adds "AT+X\r\n" and leaves "AT+" pending.
    line.Receive(Text("BOOT\r\nAT+X\r\nAT+"), 115200);
    EXPECT_EQ(link.out, Text("+OK\r\n+OK\r\n"));
    EXPECT_TRUE(line.Pending());
    // The quiet gap flushes the partial line, answers it and logs it at the rate passed here.
    line.QuietGap(57600);
    EXPECT_EQ(link.out, Text("+OK\r\n+OK\r\n+OK\r\n"));
    ASSERT_EQ(log.Kept().size(), 3u);
    EXPECT_EQ(log.Kept()[0]["text"], "AT+DLBOOT\r\n");
    EXPECT_EQ(log.Kept()[0]["baud"], 115200);
    // The second entry is checked by its hex field.
    EXPECT_EQ(log.Kept()[1]["hex"], "41542b580d0a");
    EXPECT_EQ(log.Kept()[2]["text"], "AT+");
    EXPECT_EQ(log.Kept()[2]["baud"], 57600);
}

TEST(EscapedText, EscapesAndRefusals) {
    EXPECT_EQ(Unescape("at\\r\\n"), Text("at\r\n"));
    // Escapes are \\, \t, \r, \n and \x with two hex digits in either case.
    EXPECT_EQ(Unescape("a\\\\b\\t\\x00\\xfF"), (Bytes{'a', '\\', 'b', '\t', 0x00, 0xFF}));
    EXPECT_EQ(Unescape(""), Bytes{});
    // Refused: a lone backslash, an unknown escape, \x with one digit, and a non-hex digit.
    for (const char* bad : {"\\", "\\q", "\\x4", "\\xg0"}) EXPECT_THROW(Unescape(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace SimBoardTest
