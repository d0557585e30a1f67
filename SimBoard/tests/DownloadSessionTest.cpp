/*
 * Runs the simulated board through whole download sessions, in both the boot ROM framing and the
 * agent framing. Each test builds a fresh Harness and sends host frames through Frame, Send or
 * Transaction. It compares the answers with what Expected builds for the same command, then checks
 * the bytes left in named regions and the event log: "landed", "image", "abandoned" and the
 * violation kinds. Transaction returns the sizes of the blocks the board granted, which is how the
 * tests check the board's block splitting. Looping tests build a new Harness per case, so no state
 * or events carry over between cases.
 */
#include <gtest/gtest.h>

#include "BoardHarness.h"

namespace SimBoardTest {
namespace {

// Image id for the agent-framing tests; its body lands in region "agent.DKBI" and SelImage answers
// with it while a body is expected.
constexpr std::uint32_t kDkbi = 0x444B4249;

TEST(DownloadSession, AgentDownloadInBootRomFraming) {
    Harness h;
    const Bytes body = Pattern(10000);
    const Bytes header = ImageHeader(kAgentId, 10000);
    // The 272-byte image header goes in a single block, and the board is still in the boot ROM
    // framing afterwards.
    EXPECT_EQ(Transaction(h, header, kHeaderId), (std::vector<std::size_t>{272}));
    EXPECT_EQ(h.board.CurrentFraming(), Framing::Rom);
    // Blocks as the boot ROM grants them, the last one clipped.
    EXPECT_EQ(Transaction(h, body, kAgentId), (std::vector<std::size_t>{4096, 4096, 1808}));
    // Once the body has landed (4096 + 4096 + 1808 = 10000 bytes), the board speaks the agent
    // framing.
    EXPECT_EQ(h.board.CurrentFraming(), Framing::Agent);

    EXPECT_EQ(h.RegionBytes("rom.header"), header);
    EXPECT_EQ(h.RegionBytes("rom.body"), body);
    const auto landed = h.Events("landed");
    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0]["region"], "rom.header");
    EXPECT_EQ(landed[1]["region"], "rom.body");
    EXPECT_EQ(landed[1]["length"], 10000);
    // The sha256 field is the hex text of the 32-byte digest of the whole body.
    EXPECT_EQ(landed[1]["sha256"], HexText(SharedDefs::ShaDigest(body).data(), 32));
    // Header and body give two "landed" events but only one "image" event.
    EXPECT_EQ(h.Events("image").size(), 1u);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

TEST(DownloadSession, VersionAnswersFollowTheFraming) {
    DownloadOptions o = DefaultDownloadOptions();
    o.romVersion = Hex("0102030405060708090A0B0C");
    // Harness arguments are the fault rules, the starting framing and the download options; this
    // board starts in the boot ROM.
    Harness h({}, Framing::Rom, o);
    EXPECT_EQ(h.Frame(Cmd::GetVersion), Expected(h, Cmd::GetVersion, 0, o.romVersion));
    Harness agent({}, Framing::Agent, o);
    EXPECT_EQ(agent.Frame(Cmd::GetVersion), Expected(agent, Cmd::GetVersion, 0, o.agentVersion));
}

TEST(DownloadSession, AgentAnswersDoneWithTheLoaderIds) {
    // Runs once with the agent answering Done with the loader id pair and once with the plain
    // pair.
    for (bool loaderIds : {true, false}) {
        DownloadOptions o = DefaultDownloadOptions();
        o.agentDoneLoaderIds = loaderIds;
        Harness h({}, Framing::Agent, o);
        const Bytes answer = h.Frame(Cmd::Done);
        // Bytes 2 and 3 of the 10-byte Done answer carry the id pair.
        ASSERT_EQ(answer.size(), 10u);
        EXPECT_EQ(answer[2], loaderIds ? kLoaderCid : kCid);
        EXPECT_EQ(answer[3], loaderIds ? kLoaderNcid : kNcid);
        // The boot ROM keeps its own pair.
        h.board.PowerCycle();
        // After a power cycle the boot ROM answers Done with the plain pair, whatever
        // agentDoneLoaderIds says.
        EXPECT_EQ(h.Frame(Cmd::Done), Expected(h, Cmd::Done, 0));
    }
}

TEST(DownloadSession, RemapWritesTheBootRomMemory) {
    Harness h;
    // An address must be set with AssMem before WriteMem; HostViolations shows WriteMem alone is
    // refused.
    EXPECT_EQ(h.Frame(Cmd::AssMem, Le32(0)), Expected(h, Cmd::AssMem, 0));
    EXPECT_EQ(h.Frame(Cmd::WriteMem, Le32(0x04010000)), Expected(h, Cmd::WriteMem, 0));
    EXPECT_EQ(h.RegionBytes("rom.mem"), Le32(0x04010000));
    EXPECT_EQ(h.Frame(Cmd::ReadMem), Expected(h, Cmd::ReadMem, 0, Le32(0x04010000)));
    const auto landed = h.Events("landed");
    ASSERT_EQ(landed.size(), 1u);
    // The landed hex is the bytes as written, little-endian: 0x04010000 gives 00 00 01 04.
    EXPECT_EQ(landed[0]["hex"], "00000104");
    EXPECT_TRUE(h.ViolationKinds().empty());
}

// Images to the running agent: header piece, then body pieces of at most
// 65536 bytes, each a transaction of its own, optionally after a dribble piece.
TEST(DownloadSession, ImageTransferInAgentFraming) {
    struct Case {
        std::size_t body;
        std::vector<std::size_t> pieces;
    };
    // 65536 fits one piece; 65537 needs 65536 + 1; 70000 starts with a 1000-byte dribble piece,
    // then 65536 + 3464 (1000 + 65536 + 3464 = 70000).
    for (const Case& c : {Case{65536, {65536}}, Case{65537, {65536, 1}}, Case{70000, {1000, 65536, 3464}}}) {
        SCOPED_TRACE(c.body);
        DownloadOptions o = DefaultDownloadOptions();
        // A grant of 0x10000 (65536) lets one transaction carry a full 65536-byte piece.
        o.grant = 0x10000;
        Harness h({}, Framing::Agent, o);
        const Bytes body = Pattern(c.body, 3);
        // The header carries burn address 0x00820000, which the "image" event reports.
        Transaction(h, ImageHeader(kDkbi, static_cast<std::uint32_t>(c.body), 0x00820000), kHeaderId);
        std::size_t at = 0;
        for (std::size_t n : c.pieces) {
            // Sends the slice [at, at + n) of the body as its own transaction.
            Transaction(h, Bytes(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + n)), kDkbi);
            at += n;
        }
        EXPECT_EQ(h.RegionBytes("agent.DKBI"), body);
        EXPECT_EQ(h.RegionBytes("agent.DKBI.header").size(), 272u);
        const auto images = h.Events("image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]["burnaddr"], 0x00820000);
        EXPECT_EQ(images[0]["length"], c.body);
        // One "landed" event per body piece plus one for the header.
        EXPECT_EQ(h.Events("landed").size(), c.pieces.size() + 1);
        // The next image starts with its header again.
        EXPECT_EQ(h.Frame(Cmd::GetVersion).size(), 22u);
        // Answering SelImage with kHeaderId shows the board wants a header again, not more body.
        EXPECT_EQ(h.Frame(Cmd::SelImage), Expected(h, Cmd::SelImage, 0, Le32(kHeaderId)));
        EXPECT_TRUE(h.ViolationKinds().empty());
    }
}

// A body left half way: after a disconnect, or when a new transfer is
// started on the agent, the header is expected again.
TEST(DownloadSession, InterruptedImageStartsAgainWithItsHeader) {
    // Covers both ways a half-done body is given up: a Disconnect frame, or the session being told
    // to expect a header.
    for (bool byDisconnect : {true, false}) {
        Harness h({}, Framing::Agent);
        Transaction(h, ImageHeader(kDkbi, 1000), kHeaderId);
        h.Frame(Cmd::GetVersion);
        // After the header, SelImage answers kDkbi, so the board is waiting for that body.
        EXPECT_EQ(h.Frame(Cmd::SelImage), Expected(h, Cmd::SelImage, 0, Le32(kDkbi)));
        h.Frame(Cmd::Verify);
        // Announces 1000 bytes but sends only 100, so the body is still unfinished when it is
        // given up.
        h.Frame(Cmd::DataHead, Le32(1000));
        h.Frame(Cmd::Data, Pattern(100));
        if (byDisconnect)
            h.Frame(Cmd::Disconnect);
        else
            h.Session().ExpectHeader();
        // Either way of giving up records exactly one "abandoned" event.
        EXPECT_EQ(h.Events("abandoned").size(), 1u);
        h.Frame(Cmd::GetVersion);
        EXPECT_EQ(h.Frame(Cmd::SelImage), Expected(h, Cmd::SelImage, 0, Le32(kHeaderId)));
        EXPECT_TRUE(h.ViolationKinds().empty());
    }
}

TEST(DownloadSession, RetriesAnsweredWithoutSecondEffect) {
    Harness h;
    // The boot ROM preamble pair, as in PowerCycleReturnsToTheBootRom, opens the session.
    h.Send(Hex("00D3022B00D3022B"));
    h.Frame(Cmd::GetVersion);
    h.Frame(Cmd::SelImage);
    h.Frame(Cmd::SelImage); // its answer was lost
    h.Frame(Cmd::Verify);
    const Bytes header = ImageHeader(kAgentId, 4);
    h.Frame(Cmd::DataHead, Le32(272));
    // Every command is sent twice, as a host retries when an answer is lost; each repeat must get
    // the same answer without acting twice.
    h.Frame(Cmd::DataHead, Le32(272));
    // The block is the whole 272-byte header that the data header announced.
    const Bytes block(header.begin(), header.end());
    // Both copies of the sequence-0 block are acknowledged with sequence 1, but only one "landed"
    // event and one copy of the header result.
    EXPECT_EQ(h.Frame(Cmd::Data, block, 0), Expected(h, Cmd::Data, 1));
    EXPECT_EQ(h.Frame(Cmd::Data, block, 0), Expected(h, Cmd::Data, 1));
    EXPECT_EQ(h.Frame(Cmd::Done), Expected(h, Cmd::Done, 0));
    EXPECT_EQ(h.Frame(Cmd::Done), Expected(h, Cmd::Done, 0));
    EXPECT_EQ(h.RegionBytes("rom.header"), header);
    EXPECT_EQ(h.Events("landed").size(), 1u);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

TEST(DownloadSession, DisconnectPairAnsweredOnce) {
    Harness h;
    const Bytes one = EncodeHostFrame(Framing::Rom, Cmd::Disconnect, 0, {});
    Bytes two = one;
    two.insert(two.end(), one.begin(), one.end());
    // Two Disconnect frames sent together get a single answer, and so does a second such send.
    EXPECT_EQ(h.Send(two), Expected(h, Cmd::Disconnect, 0));
    EXPECT_EQ(h.Send(two), Expected(h, Cmd::Disconnect, 0));
}

// What the board holds against the host, and what it answers then.
TEST(DownloadSession, HostViolations) {
    struct Case {
        const char* what;
        // Each case starts on a fresh board, plays its setup frames, then sends one frame that
        // must raise exactly the named violation kind.
        std::vector<Bytes> setup; // host frames first, answers not checked
        Bytes frame;
        const char* kind;
        std::optional<std::uint32_t> nack; // else an acceptance
    };
    const Bytes ver = EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 0, {});
    const Bytes sel = EncodeHostFrame(Framing::Rom, Cmd::SelImage, 0, {});
    const Bytes verify = EncodeHostFrame(Framing::Rom, Cmd::Verify, 0, {});
    const Bytes head8 = EncodeHostFrame(Framing::Rom, Cmd::DataHead, 0, Le32(8));
    const Bytes block4 = EncodeHostFrame(Framing::Rom, Cmd::Data, 0, Bytes(4, 1));
    // Board state ready for a sequence-0 data block: version, select, verify and an 8-byte data
    // header done.
    const std::vector<Bytes> ready = {ver, sel, verify, head8};
    // Worked numbers: "over the grant" announces 0x2000 bytes but sends 0x1001 (4097), one byte
    // over the 0x1000 grant; "beyond the announced size" sends 9 after announcing 8; "wrong count"
    // announces 8 again when only 4 remain after block4; "block without a data header" sends the
    // next block without announcing it.
    const Case cases[] = {
        {"select first", {}, sel, "unexpected-command", {}},
        {"data header before verify", {ver, sel}, head8, "unexpected-command", {}},
        {"non-data command with a sequence", {}, EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 3, {}), "wrong-sequence", {}},
        {"data block out of sequence", ready, EncodeHostFrame(Framing::Rom, Cmd::Data, 1, Bytes(4, 1)), "wrong-sequence",
         NackCode::Sequence},
        {"block over the grant", {ver, sel, verify, EncodeHostFrame(Framing::Rom, Cmd::DataHead, 0, Le32(0x2000))},
         EncodeHostFrame(Framing::Rom, Cmd::Data, 0, Bytes(0x1001, 1)), "over-grant", {}},
        {"block beyond the announced size", ready, EncodeHostFrame(Framing::Rom, Cmd::Data, 0, Bytes(9, 1)),
         "wrong-length", {}},
        {"second data header with a wrong count", {ver, sel, verify, head8, block4},
         EncodeHostFrame(Framing::Rom, Cmd::DataHead, 0, Le32(8)), "wrong-remain", {}},
        {"block without a data header", {ver, sel, verify, head8, block4},
         EncodeHostFrame(Framing::Rom, Cmd::Data, 1, Bytes(4, 2)), "unexpected-command", {}},
        {"done before all data", {ver, sel, verify, head8, block4}, EncodeHostFrame(Framing::Rom, Cmd::Done, 0, {}),
         "incomplete-image", {}},
        {"data header of 3 bytes", {ver, sel, verify}, EncodeHostFrame(Framing::Rom, Cmd::DataHead, 0, Bytes(3, 1)),
         "wrong-length", {}},
        {"memory write before an address", {}, EncodeHostFrame(Framing::Rom, Cmd::WriteMem, 0, Le32(1)), "unexpected-command", {}},
        {"loader ids to the boot ROM", {}, EncodeHostFrame(Framing::Rom, Cmd::GetVersion, 0, {}, kLoaderCid, kLoaderNcid),
         "wrong-ids", NackCode::CommandId},
        {"bad checksum", ready, Hex("32 00 CD 32 04 00 00 00 01 02 03 04 00 00 00 00"), "bad-checksum", NackCode::Crc},
        {"agent preamble to the boot ROM", {}, Hex("AA D3 02 2B"), "wrong-preamble", {}},
        {"agent frame to the boot ROM", {}, EncodeHostFrame(Framing::Agent, Cmd::DataHead, 0, Le32(8)), "wrong-framing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        for (const auto& s : c.setup) h.Send(s);
        // The setup must be clean, so the single violation seen after the frame is the frame's
        // own.
        ASSERT_TRUE(h.ViolationKinds().empty());
        const Bytes answer = h.Send(c.frame);
        EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{c.kind});
        // Where a NACK is expected, byte 4 of the answer is kNack and the 32-bit code starts at
        // offset 6.
        if (c.nack) {
            ASSERT_GE(answer.size(), 10u);
            EXPECT_EQ(answer[4], kNack);
            EXPECT_EQ(SharedDefs::getint32(std::span<const std::uint8_t>(answer).subspan(6)), *c.nack);
        } else if (!answer.empty()) {
            EXPECT_EQ(answer[4], kAck);
        }
    }
}

// The tool's fault-injection frames each draw the NACK it retries on; the
// frame whose length cannot be trusted is dropped up to the quiet gap.
TEST(DownloadSession, DamagedAgentFramesRefused) {
    struct Case {
        const char* wire;
        const char* kind;
        std::uint32_t code;
    };
    // The same three damaged agent frames as in FrameReaderTest: wrong id byte, bad length CRC and
    // bad CRC-32. Each draws a NACK with its own code.
    for (const Case& c : {Case{"32 05 FF 32 04 00 00 9E 01 02 03 04 DD D7 22 00", "wrong-ids", NackCode::CommandId},
                          Case{"32 05 CD 32 04 00 00 AA 15 D5 07 09", "bad-length-crc", NackCode::LenCrc},
                          Case{"32 05 CD 32 04 00 00 9E 01 02 03 04 CC DD EE FF", "bad-crc", NackCode::Crc}}) {
        SCOPED_TRACE(c.wire);
        Harness h({}, Framing::Agent);
        EXPECT_EQ(h.Send(Hex(c.wire)), Expected(h, Cmd::Data, 6, Le32(c.code), kNack));
        EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{c.kind});
        // The quiet gap ends the skipping after the bad-length-CRC frame, so the next GetVersion
        // is read fresh and gets the 22-byte agent answer.
        h.board.QuietGap();
        EXPECT_EQ(h.Frame(Cmd::GetVersion).size(), 22u);
    }
}

TEST(DownloadSession, PowerCycleReturnsToTheBootRom) {
    Harness h({}, Framing::Agent);
    // The agent answers its preamble pair with a single preamble.
    EXPECT_EQ(h.Send(Hex("AAD3022BAAD3022B")), Hex("AAD3022B"));
    h.board.PowerCycle();
    EXPECT_EQ(h.board.CurrentFraming(), Framing::Rom);
    EXPECT_EQ(h.Send(Hex("00D3022B00D3022B")), Hex("00D3022B"));
    // After the power cycle the boot ROM expects an image header from the start.
    EXPECT_EQ(h.Frame(Cmd::SelImage), Expected(h, Cmd::SelImage, 0, Le32(kHeaderId)));
}

} // namespace
} // namespace SimBoardTest
