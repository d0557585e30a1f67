/*
 * Tests the simulated board's loader session by feeding agent frames through LoaderHarness and
 * checking the reply bytes with Take, Accepted and Refusal. Each test also checks the violation
 * kinds and events the board logs. Table-driven tests build a fresh harness for every case, so no
 * memory region, negotiated ID pair, burn trigger or fault count carries from one case to the
 * next. Burn tests need an order of calls: a loader trigger first, then a header and a body over
 * the download session, then a status query. Fault tests send the same command twice and compare
 * the faulted reply with the clean one.
 */
#include <gtest/gtest.h>

#include "LoaderHarness.h"

namespace SimBoardTest {
namespace {

// The image ID the burn tests trigger and download under; the "burned" event names it "DKBI".
constexpr std::uint32_t kDkbi = 0x444B4249;

// Frames written out byte for byte as the host sends them, and the reply
// each draws, down to its CRC-32; a damaged frame still counts as its command.
TEST(LoaderSession, ByteExactFramesAndReplies) {
    // `wire` is the exact host frame in hex, `reply` the exact bytes expected back, and
    // `violations` the kinds the board must log for that frame.
    struct Case {
        const char* what;
        const char* wire;
        const char* reply;
        std::vector<std::string> violations;
    };
    // Replies follow the layout Take parses: command, sequence, CID, NCID, status, length, data,
    // then a CRC-32 over everything before it. The four damaged frames each draw a refusal with
    // its own four-byte code. A burn status query with no trigger is still answered with the value
    // 1, but it is logged as unexpected.
    const Case cases[] = {
        {"memory read of more than a reply holds", "21 05 4C B3 08 00 00 25 01 02 03 04 05 06 07 08 4A FC 1A 4B",
         "21 05 4C B3 01 04 82 00 00 00 9D CC A1 1F", {"wrong-length"}},
        {"damaged CID", "21 05 FF B3 08 00 00 25 01 02 03 04 05 06 07 08 C7 72 DE 1F",
         "21 05 4C B3 01 04 81 00 00 00 73 63 14 0D", {"wrong-ids"}},
        {"damaged length CRC", "21 05 4C B3 08 00 00 AA 3A 02 8F E8", "21 05 4C B3 01 04 9B 00 00 00 88 D4 B0 32",
         {"bad-length-crc"}},
        {"damaged FCS", "21 05 4C B3 08 00 00 25 01 02 03 04 05 06 07 08 CC DD EE FF",
         "21 05 4C B3 01 04 9A 00 00 00 ED B3 0C 8A", {"bad-crc"}},
        {"burn status without a trigger", "44 00 4C B3 00 00 00 00 AD AB 08 E7", "44 00 4C B3 00 04 01 00 00 00 96 8C 48 56",
         {"unexpected-command"}},
        {"system reset", "AA 00 4C B3 00 00 00 00 FE 9C 52 71",
         "AA 00 4C B3 00 08 72 73 70 2E 5A 5A 5A 5A E6 FD 14 4D", {}},
    };
    // A new harness per case keeps violations and events from one frame out of the next case's
    // checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderHarness h;
        EXPECT_EQ(h.Send(Hex(c.wire)), Hex(c.reply));
        EXPECT_EQ(h.ViolationKinds(), c.violations);
        // The first "command" event is named from the frame's first byte, even when the rest of
        // the frame is damaged.
        EXPECT_EQ(h.Events("command").at(0)["cmd"], LoaderCommandName(Hex(c.wire)[0]));
    }
}

// Two sync words in one write draw a single echoed word, and the fault rule swallows only the
// second pair's answer.
TEST(LoaderSession, SyncWordEchoedOncePerPair) {
    LoaderHarness h({"drop:sync:2"});
    const Bytes pair = Hex("CDD3022B CDD3022B");
    EXPECT_EQ(h.Send(pair), Hex("CDD3022B"));
    EXPECT_EQ(h.Send(pair), Bytes{}); // the second answer is dropped
    EXPECT_EQ(h.Send(pair), Hex("CDD3022B"));
    EXPECT_EQ(h.Events("preamble").at(0)["word"], "sync");
    // After a power cycle the board is back in the boot ROM, so the agent's sync pair draws no
    // answer at all.
    h.board.PowerCycle(); // the boot ROM knows no sync word
    EXPECT_EQ(h.Send(pair), Bytes{});
    EXPECT_EQ(h.ViolationKinds(), (std::vector<std::string>{"wrong-preamble", "wrong-preamble"}));
}

// Where a memory write lands, and which addresses the agent refuses.
TEST(LoaderSession, MemoryWritesLandByAddress) {
    // A null `region` marks a refused write. `offset` is where the data must land inside the named
    // region, and `violation` is the kind logged when the write is refused.
    struct Case {
        std::uint32_t addr;
        std::size_t len;
        const char* region; // null: refused
        std::uint64_t offset;
        const char* violation;
    };
    // Worked example for the AP window: 0x00BFFF00 is 0x3FFF00 past 0x00800000, and 0x100 bytes
    // end exactly at 0xC00000. One byte more (0x101) runs past that end and is refused as
    // out-of-range. 0x08810000 lands 0x10000 into CP flash.
    const Case cases[] = {
        {0x00800000, 136, "ap_flash", 0, nullptr},
        {0x00BFFF00, 0x100, "ap_flash", 0x3FFF00, nullptr},
        {0x08810000, 16, "cp_flash", 0x10000, nullptr},
        {0x00400000, 16, "mem", 0x400000, nullptr},    // between the first two refused ranges
        {0x000FF000, 0x1000, "mem", 0xFF000, nullptr}, // ends where a refused range starts
        {0xFF000000, 8, "mem", 0xFF000000, nullptr},   // test window inside a refused range
        {0x000FFFF0, 0x11, nullptr, 0, "refused-address"},
        {0x20000000, 4, nullptr, 0, "refused-address"},
        {0x00BFFF00, 0x101, nullptr, 0, "out-of-range"}, // runs past the AP window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addr);
        LoaderHarness h;
        // Each case writes a distinct byte pattern of its own length, so a read from the wrong
        // offset would not match.
        const Bytes data = Pattern(c.len, 5);
        const Bytes reply = h.Loader(LoaderCmd::MemWrite, WriteCell(c.addr, data));
        if (!c.region) {
            EXPECT_EQ(Refusal(reply), LoaderNack::Parameter);
            EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{c.violation});
            continue;
        }
        EXPECT_EQ(Accepted(reply), Bytes{});
        EXPECT_EQ(h.memory.Find(c.region)->Read(c.offset, c.len), data);
        const auto landed = h.Events("landed");
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0]["region"], c.region);
        // The "landed" event carries the SHA-256 of the written bytes as 32 bytes of hex.
        EXPECT_EQ(landed[0]["sha256"], HexText(SharedDefs::ShaDigest(data).data(), 32));
        // Read back in pieces as the host does.
        const std::uint32_t piece = std::min<std::uint32_t>(static_cast<std::uint32_t>(c.len), 240);
        // Reads back at most 240 bytes: the 136-byte case reads all 136, and the 0x1000-byte case
        // reads only the first 240.
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::MemRead, ReadCell(c.addr, piece))), Bytes(data.begin(), data.begin() + piece));
        EXPECT_TRUE(h.ViolationKinds().empty());
    }
}

TEST(LoaderSession, EraseAndBlockRead) {
    LoaderOptions o = DefaultLoaderOptions();
    LoaderHarness h({}, o);
    const Bytes data = Pattern(0x100, 7);
    // Writes 0x100 bytes at CP flash offset 0x20010, which is inside the block read below.
    Accepted(h.Loader(LoaderCmd::MemWrite, WriteCell(0x08820010, data)));
    // Erase takes a length and then an address, here 0x10 bytes at 0x08820000. That clears exactly
    // the 16 bytes in front of the data just written.
    Accepted(h.Loader(LoaderCmd::Erase, Cat({Le32(0x10), Le32(0x08820000)})));

    // CP flash, block at offset 0x20000: erased bytes, then what was written.
    const Bytes reply = h.Loader(LoaderCmd::BlockRead, Hex("01000000 00000200 01E1"));
    // A block reply is 6 header bytes, one full 0x10000-byte block and 4 CRC bytes. The length
    // byte 0xFA cannot hold the block's size and marks the reply as a block reply.
    ASSERT_EQ(reply.size(), 6 + 0x10000 + 4u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), Hex("24 00 4C B3 00 FA"));
    const Taken t = Take(reply);
    EXPECT_TRUE(t.crcOk);
    EXPECT_EQ(Bytes(t.data.begin(), t.data.begin() + 0x10), Bytes(0x10, 0xFF));
    EXPECT_EQ(Bytes(t.data.begin() + 0x10, t.data.begin() + 0x110), data);
    EXPECT_EQ(h.Events("erased").at(0)["region"], "cp_flash");

    // External storage: erase through the extended command, read by name.
    const Bytes erase = Cat({Hex("12"), NameField("EF"), Le32(0x20000000), Le32(0x20010000), Le32(0x20)});
    Accepted(h.Extended(ExtCmd::ExtErase, erase));
    const Bytes ext = h.Loader(LoaderCmd::BlockRead, Cat({Hex("01000000 00000100 01EF 02000000"), NameField("EF")}));
    const Bytes extData = Accepted(ext);
    ASSERT_EQ(extData.size(), 0x10000u);
    EXPECT_EQ(Bytes(extData.begin(), extData.begin() + 0x21), Cat({Bytes(0x20, 0xFF), Hex("00")}));
    EXPECT_TRUE(h.ViolationKinds().empty());
}

// What the agent refuses, with the code it names and the violation it logs.
TEST(LoaderSession, RefusedRequests) {
    // A null `violation` means the refusal is not counted as a host mistake, so nothing is logged.
    struct Case {
        const char* what;
        std::uint8_t cmd;
        Bytes data;
        std::uint32_t code;
        const char* violation; // null: a refusal that is no host mistake
    };
    // The common prefix of the external block reads; a 16-byte name field must follow it.
    const Bytes extHead = Hex("01000000 00000000 01EF 02000000");
    // Worked examples: in the bad name length case the length byte says 3, but only "EF" follows
    // before zero padding. An eFuse burn needs exactly 148 bytes, which are 116 fuse bytes plus a
    // 32-byte digest, so 147 bytes are refused before any digest check.
    const Case cases[] = {
        {"erase outside the flash windows", LoaderCmd::Erase, Cat({Le32(0x10), Le32(0x400000)}), LoaderNack::Parameter,
         "out-of-range"},
        {"erase across the CP window's end", LoaderCmd::Erase, Cat({Le32(0x20), Le32(0x088FFFF0)}), LoaderNack::Parameter,
         "out-of-range"},
        {"write length not its data", LoaderCmd::MemWrite, Cat({Le32(5), Le32(0x800000), Hex("0102")}),
         LoaderNack::Parameter, "wrong-length"},
        {"block read of plain memory", LoaderCmd::BlockRead, Hex("01000000 00000000"), LoaderNack::Parameter, "bad-storage"},
        {"block read of two blocks", LoaderCmd::BlockRead, Hex("02000000 00000000 01E0"), LoaderNack::Parameter,
         "wrong-length"},
        {"block read past the AP flash", LoaderCmd::BlockRead, Hex("01000000 00004000 01E0"), LoaderNack::Parameter,
         "out-of-range"},
        {"external read without a name", LoaderCmd::BlockRead, Hex("01000000 00000000 01EF"), LoaderNack::Parameter,
         "bad-storage"},
        {"name length not the name's", LoaderCmd::BlockRead, Cat({extHead, Hex("03 4546"), Bytes(13, 0)}),
         LoaderNack::Parameter, "bad-name"},
        {"name that is a path", LoaderCmd::BlockRead, Cat({extHead, NameField("../x")}), LoaderNack::Parameter, "bad-name"},
        {"UUID of the CP flash", LoaderCmd::Uuid, Hex("01E1"), LoaderNack::StorageId, nullptr},
        {"fetch of an unknown item", LoaderCmd::Fetch, Le32(3), LoaderNack::Parameter, "unknown-instruction"},
        {"eFuse burn of 147 bytes", LoaderCmd::EFuseBurn, Bytes(147, 0), LoaderNack::Parameter, "wrong-length"},
        {"eFuse burn with a wrong digest", LoaderCmd::EFuseBurn, Bytes(148, 0), LoaderNack::Parameter, "bad-digest"},
        {"burn into external storage by id", LoaderCmd::BurnOne, Hex("49425043 01EF"), LoaderNack::Parameter, "bad-storage"},
        {"negotiation of 79 bytes", LoaderCmd::Nego, Bytes(79, 0), LoaderNack::Parameter, "wrong-length"},
        {"extended length not its payload", LoaderCmd::Extend, Hex("00010000 03000000 0102"), LoaderNack::Parameter,
         "wrong-length"},
        {"unknown extended command", LoaderCmd::Extend, Hex("99010000 00000000"), LoaderNack::Unknown, "unexpected-command"},
        {"unknown command", 0x77, {}, LoaderNack::Unknown, "unexpected-command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderHarness h;
        EXPECT_EQ(Refusal(h.Loader(c.cmd, c.data)), c.code);
        EXPECT_EQ(h.ViolationKinds(), c.violation ? std::vector<std::string>{c.violation} : std::vector<std::string>{});
        // No refused request may create a memory region.
        EXPECT_EQ(h.memory.Names(), std::vector<std::string>{});
    }
}

// UUID requests answer with the configured UUID. Fetch item 1 gives the chip ID, and with the FB
// version option emptied, item 2 is accepted with no data.
TEST(LoaderSession, IdentityAnswers) {
    LoaderOptions o = DefaultLoaderOptions();
    o.uuid = Hex("00112233445566778899AABBCCDDEEFF");
    o.chipId = Hex("0180");
    o.fbVersion = {};
    LoaderHarness h({}, o);
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::Uuid, Hex("01E0"))), o.uuid);
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::Fetch, Le32(1))), o.chipId);
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::Fetch, Le32(2))), Bytes{}); // an agent with nothing to tell
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::KeepAlive)), Bytes{});
    o.uuid = {};
    // A board with no UUID refuses UUID requests with the same storage-ID code it gives for a UUID
    // request on CP flash.
    LoaderHarness none({}, o);
    EXPECT_EQ(Refusal(none.Loader(LoaderCmd::Uuid, Hex("01E0"))), LoaderNack::StorageId);
}

// The board computes the digest of its fuses itself; a burned image comes back.
TEST(LoaderSession, EFuseReadAndBurn) {
    LoaderHarness h;
    const Bytes zeroDigest = Hex("5b517952cbe9c4c147bc3f3434f9d82409e76d09ea58905aefe7fb5415912d9a");
    // An eFuse read gives 148 bytes: 116 fuse bytes, all zero on a fresh board, followed by the
    // board's own 32-byte digest of them.
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::EFuseRead, Le32(0))), Cat({Bytes(116, 0), zeroDigest}));

    // A burn image is the 116 fuse bytes followed by their SHA-256. The board checks that digest
    // and refuses a mismatch as bad-digest.
    Bytes image = Pattern(116, 3);
    const Bytes digest = SharedDefs::ShaDigest(image);
    image.insert(image.end(), digest.begin(), digest.end());
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::EFuseBurn, image)), Bytes{});
    const Bytes read = h.Loader(LoaderCmd::EFuseRead, Le32(0));
    // The length byte holds the full 148-byte eFuse image, unlike a block reply's marker.
    EXPECT_EQ(Take(read).length, 148);
    EXPECT_EQ(Accepted(read), image);
    EXPECT_EQ(h.Events("landed").at(0)["region"], "efuse");
    EXPECT_TRUE(h.ViolationKinds().empty());
}

// Negotiation: the fixed pair carries it; a board with security fused on
// answers nothing else before it and expects the offered pair after it.
TEST(LoaderSession, NegotiatedIdPair) {
    // The same 80-byte layout as the program test, offering the pair 0x5A/0xC3 at bytes 68 and 69.
    Bytes request(80, 0);
    request[68] = 0x5A;
    request[69] = 0xC3;
    const Bytes read = ReadCell(0x800000, 4);
    LoaderOptions secure = DefaultLoaderOptions();
    secure.secure = true;
    LoaderHarness h({}, secure);

    // Before negotiation, a secure board refuses every other command as not negotiated, and logs
    // not-negotiated.
    EXPECT_EQ(Refusal(h.Loader(LoaderCmd::MemRead, read)), LoaderNack::NotNegotiated);
    const Bytes reply = Accepted(h.Loader(LoaderCmd::Nego, request));
    // The 22-byte reply echoes the offered pair at bytes 7 and 8, has a zero four-byte result at
    // bytes 16 to 19, then the byte 01 and the mode byte.
    ASSERT_EQ(reply.size(), 22u);
    EXPECT_EQ(Bytes(reply.begin() + 7, reply.begin() + 9), Hex("5AC3"));
    EXPECT_EQ(Bytes(reply.begin() + 16, reply.end()), Hex("00000000 01 01")); // success, secure mode
    // Once negotiated, the secure board refuses the fixed pair with the command-ID code and logs
    // wrong-ids. Only the offered pair, used next, is answered.
    EXPECT_EQ(Refusal(h.Loader(LoaderCmd::MemRead, read)), LoaderNack::CommandId);
    const Bytes answered = h.Loader(LoaderCmd::MemRead, read, 0x5A, 0xC3);
    EXPECT_EQ(Accepted(answered), Bytes(4, 0));
    // Replies carry the negotiated pair in their CID and NCID bytes.
    EXPECT_EQ(Bytes(answered.begin() + 2, answered.begin() + 4), Hex("5AC3"));
    // Negotiation itself is still taken under the fixed pair, and it adds no third violation.
    Accepted(h.Loader(LoaderCmd::Nego, request)); // again, under the fixed pair
    EXPECT_EQ(h.ViolationKinds(), (std::vector<std::string>{"not-negotiated", "wrong-ids"}));

    // A board without security reports mode 0 and keeps answering under the fixed pair after
    // negotiation.
    LoaderHarness plain;
    const Bytes mode0 = Accepted(plain.Loader(LoaderCmd::Nego, request));
    EXPECT_EQ(Bytes(mode0.begin() + 16, mode0.end()), Hex("00000000 01 00"));
    Accepted(plain.Loader(LoaderCmd::MemRead, read));
    EXPECT_EQ(plain.Events("negotiated").at(0)["mode"], 0);
}

// Burn one image: trigger, the image over agent framing, status query.
TEST(LoaderSession, BurnOneImage) {
    // An empty `storage` sends the trigger with no storage element, so the burn address alone
    // picks the region.
    struct Case {
        const char* what;
        Bytes storage;   // the trigger's storage element
        std::uint32_t burnAddr;
        const char* region;
        std::uint64_t offset;
    };
    // In the CP-by-offset case the address 0x1000 lies below the CP window and is used as an
    // offset into CP flash, so the data lands at 0x1000.
    const Case cases[] = {
        {"AP flash by address", {}, 0x00820000, "ap_flash", 0x20000},
        {"CP flash by address", Hex("01E1"), 0x08810000, "cp_flash", 0x10000},
        {"CP flash by offset", Hex("01E1"), 0x1000, "cp_flash", 0x1000},
        {"plain memory", {}, 0x00401000, "mem", 0x401000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadOptions d = DefaultDownloadOptions();
        d.grant = 0x10000;
        LoaderHarness h({}, DefaultLoaderOptions(), d);
        const Bytes body = Pattern(5000, 2);
        // The trigger is the image ID, optionally followed by a storage element, and must come
        // before the transfer it burns.
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnOne, Cat({Le32(kDkbi), c.storage}))), Bytes{});
        // The header is sent under kHeaderId and gives the image ID, the length 5000 and the burn
        // address. The body follows under the image ID itself.
        Transaction(h, ImageHeader(kDkbi, 5000, c.burnAddr), kHeaderId);
        Transaction(h, body, kDkbi);
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::Ok));
        // A repeated status query gives the same answer again, so a host retry does not see a
        // changed result.
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::Ok)); // a retried query
        EXPECT_EQ(h.memory.Find(c.region)->Read(c.offset, body.size()), body);
        const auto burned = h.Events("burned");
        ASSERT_EQ(burned.size(), 1u);
        EXPECT_EQ(burned[0]["image"], "DKBI");
        EXPECT_EQ(burned[0]["offset"], c.offset);
        EXPECT_TRUE(h.ViolationKinds().empty());
    }
}

TEST(LoaderSession, BurnFailures) {
    DownloadOptions d = DefaultDownloadOptions();
    d.grant = 0x10000;
    {
        SCOPED_TRACE("body cut short");
        LoaderHarness h({}, DefaultLoaderOptions(), d);
        Accepted(h.Loader(LoaderCmd::BurnOne, Le32(kDkbi)));
        Transaction(h, ImageHeader(kDkbi, 5000, 0x800000), kHeaderId);
        Transaction(h, Pattern(4000), kDkbi);
        // A body of 4000 bytes against a header that says 5000 leaves the burn incomplete, and the
        // AP flash region is never created.
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::Incomplete));
        EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{"incomplete-image"});
        EXPECT_EQ(h.memory.Find("ap_flash"), nullptr);
    }
    {
        // The image is sent before its trigger, so the trigger that follows finds nothing to burn
        // and the status stays incomplete.
        SCOPED_TRACE("an earlier transfer is not burned again");
        LoaderHarness h({}, DefaultLoaderOptions(), d);
        Transaction(h, ImageHeader(kDkbi, 100, 0x800000), kHeaderId);
        Transaction(h, Pattern(100), kDkbi);
        Accepted(h.Loader(LoaderCmd::BurnOne, Le32(kDkbi)));
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::Incomplete));
    }
    {
        SCOPED_TRACE("image past the AP flash's end");
        LoaderHarness h({}, DefaultLoaderOptions(), d);
        Accepted(h.Loader(LoaderCmd::BurnOne, Le32(kDkbi)));
        // 0xBFFF00 plus 0x200 ends at 0xC00100, 0x100 bytes past the AP flash end at 0xC00000. The
        // status is NoRoom and the violation is out-of-range.
        Transaction(h, ImageHeader(kDkbi, 0x200, 0xBFFF00), kHeaderId);
        Transaction(h, Pattern(0x200), kDkbi);
        EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::NoRoom));
        EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{"out-of-range"});
    }
}

TEST(LoaderSession, ExternalStorageBurn) {
    DownloadOptions d = DefaultDownloadOptions();
    d.grant = 0x10000;
    LoaderHarness h({}, DefaultLoaderOptions(), d);
    const std::uint32_t id = 0x45464249;
    const Bytes body = Pattern(3000, 8);
    // The extended burn takes a byte, the name "EF01", the image ID, 0x20000000, the burn address
    // 0x20004000 and the length 3000. The header then repeats the ID, length and address.
    const Bytes ie = Cat({Hex("10"), NameField("EF01"), Le32(id), Le32(0x20000000), Le32(0x20004000), Le32(3000)});
    EXPECT_EQ(Accepted(h.Extended(ExtCmd::ExtBurn, ie)), Bytes{});
    Transaction(h, ImageHeader(id, 3000, 0x20004000), kHeaderId);
    Transaction(h, body, id);
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::BurnStatus)), Le32(BurnStatus::Ok));
    // The storage appears as region "ext.EF01", and the burn address 0x20004000 lands 0x4000 past
    // 0x20000000.
    EXPECT_EQ(h.memory.Find("ext.EF01")->Read(0x4000, body.size()), body);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

TEST(LoaderSession, RunTimeConfiguration) {
    struct Case {
        const char* what;
        const char* message;
        std::uint64_t apSize;
        std::uint8_t result;
        std::vector<std::string> violations;
    };
    // The same message gives 0x07 with the default AP size but 0x04 when the board's AP flash is
    // 0x800000, so the result byte reflects the size check. A cut-short or unknown element gives
    // 0x00 and logs bad-element, but the command itself is still accepted.
    const Case cases[] = {
        {"both elements, sizes hold", "20 02 03 04 21 03 01 03 05", 0x400000, 0x07, {}},
        {"AP flash of another size", "20 02 03 04 21 03 01 03 05", 0x800000, 0x04, {}},
        {"no size check asked", "20 02 02 08", 0x400000, 0x03, {}},
        {"no element", "", 0x400000, 0x01, {}},
        {"element cut short", "20 02 03", 0x400000, 0x00, {"bad-element"}},
        {"unknown element", "22 01 00", 0x400000, 0x00, {"bad-element"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderOptions o = DefaultLoaderOptions();
        o.ap.size = c.apSize;
        LoaderHarness h({}, o);
        // The reply is the result byte followed by three zero bytes.
        EXPECT_EQ(Accepted(h.Extended(ExtCmd::RunTimeCfg, Hex(c.message))), (Bytes{c.result, 0, 0, 0}));
        EXPECT_EQ(h.ViolationKinds(), c.violations);
    }
    LoaderHarness h;
    // With the default options, the event reports the AP size byte 04 as ap_mb 4 and the last byte
    // 05 of the second element as ext_power_gpio 5.
    Accepted(h.Extended(ExtCmd::RunTimeCfg, Hex("20 02 03 04 21 03 01 03 05")));
    const Json e = h.Events("runtime-config").at(0);
    EXPECT_EQ(e["ap_mb"], 4);
    EXPECT_EQ(e["ext_power_gpio"], 5);
}

TEST(LoaderSession, TerminalModeAndSecureSwitch) {
    LoaderHarness h;
    // An extended command written by hand: a code, a payload length of 2, then the payload, whose
    // second byte shows up as term mode 2.
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::Extend, Hex("00010000 02000000 0102"))), Bytes{});
    EXPECT_EQ(h.Events("term-mode").at(0)["mode"], 2);
    // A payload of 32 bytes: its first bytes 01 02 05 show up as cfg_or_test, test_type and
    // test_delay, and the zero padding gives limit 0.
    Accepted(h.Loader(LoaderCmd::Extend, Cat({Hex("10010000 20000000 01020500"), Bytes(28, 0)})));
    const Json e = h.Events("secure-switch").at(0);
    EXPECT_EQ(e["cfg_or_test"], 1);
    EXPECT_EQ(e["test_type"], 2);
    EXPECT_EQ(e["test_delay"], 5);
    EXPECT_EQ(e["limit"], 0);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

TEST(LoaderSession, SystemResetReturnsToTheBootRom) {
    LoaderHarness h;
    Accepted(h.Loader(LoaderCmd::Nego, Bytes(80, 0)));
    // The reset answer carries eight data bytes, and the board drops back to boot ROM framing with
    // one power cycle logged.
    EXPECT_EQ(Accepted(h.Loader(LoaderCmd::SysReset)), Hex("7273702E 5A5A5A5A"));
    EXPECT_EQ(h.board.CurrentFraming(), Framing::Rom);
    EXPECT_EQ(h.Events("power-cycle").size(), 1u);
    // The boot ROM answers its own sync pair, which differs from the agent's only in its first
    // byte, with a single word.
    EXPECT_EQ(h.Send(Hex("00D3022B00D3022B")), Hex("00D3022B"));
}

// The fault knobs act on loader commands by their names, n-th occurrence.
TEST(LoaderSession, FaultKnobs) {
    // A rule fires on the n-th occurrence of the named command, so `check` compares the faulted
    // reply with the untouched one for the same command.
    struct Case {
        const char* rule;
        std::uint8_t cmd;
        Bytes data;
        std::function<void(const Bytes& first, const Bytes& second, const LoaderHarness& h)> check;
    };
    const Bytes read = ReadCell(0x800000, 4);
    const Case cases[] = {
        {"drop:memread:1", LoaderCmd::MemRead, read,
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             EXPECT_EQ(a, Bytes{});
             EXPECT_EQ(Accepted(b), Bytes(4, 0));
         }},
        {"nack:burnone:2:0xdd", LoaderCmd::BurnOne, Le32(kDkbi),
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             Accepted(a);
             EXPECT_EQ(Refusal(b), 0xDDu);
         }},
        {"nack:turnsecdld:1:0x303", LoaderCmd::Extend, Cat({Hex("10010000 20000000"), Bytes(32, 0)}),
         [](const Bytes& a, const Bytes& b, const LoaderHarness& h) {
             EXPECT_EQ(Refusal(a), 0x303u);
             Accepted(b);
             EXPECT_EQ(h.Events("secure-switch").size(), 1u); // the refused one had no effect
         }},
        {"short:blockread:1:6", LoaderCmd::BlockRead, Hex("01000000 00000000 01E0"),
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // The "short" rule cuts the first reply to its 6 header bytes. The second is the
             // whole 0x1000A bytes: 6 header bytes, the 0x10000-byte block and the CRC.
             EXPECT_EQ(a, Hex("24 00 4C B3 00 FA"));
             EXPECT_EQ(b.size(), 0x1000Au);
         }},
        {"cut:blockread:1:16", LoaderCmd::BlockRead, Hex("01000000 00000000 01E0"),
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // The "cut" rule turns the block reply into an ordinary 16-byte reply with a valid
             // CRC. Its data matches the first 16 bytes of the block, which start after the 6-byte
             // header.
             const Taken t = Take(a);
             EXPECT_TRUE(t.crcOk);
             EXPECT_EQ(t.status, kAck);
             EXPECT_EQ(t.length, 16);
             EXPECT_EQ(t.data, Bytes(b.begin() + 6, b.begin() + 22)); // the block's first bytes
             EXPECT_EQ(Take(b).length, kBlockMarker);
             EXPECT_EQ(Accepted(b).size(), kBlockLen);
         }},
        {"rstatus:memread:1:2", LoaderCmd::MemRead, read,
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // The "rstatus" rule replaces only the status byte with 2; the data and a valid CRC
             // remain.
             const Taken t = Take(a);
             EXPECT_TRUE(t.crcOk);
             EXPECT_EQ(t.status, 2);
             EXPECT_EQ(t.data, Bytes(4, 0));
             EXPECT_EQ(Accepted(b), Bytes(4, 0));
         }},
        {"badcrc:uuid:1", LoaderCmd::Uuid, Hex("01E0"),
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             EXPECT_FALSE(Take(a).crcOk);
             EXPECT_TRUE(Take(b).crcOk);
         }},
        {"delay:fetch:2:30", LoaderCmd::Fetch, Le32(1),
         [](const Bytes&, const Bytes& b, const LoaderHarness& h) {
             Accepted(b);
             // The 30 ms pause applies before the second Fetch reply only, and the link records
             // it.
             EXPECT_EQ(h.link.pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(30)});
         }},
        {"status:burnstatus:1:0xffffffff", LoaderCmd::BurnStatus, {},
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // The "status" rule replaces the value reported by the first burn status query. The
             // second still reports incomplete, since no burn was triggered.
             EXPECT_EQ(Accepted(a), Le32(0xFFFFFFFF));
             EXPECT_EQ(Accepted(b), Le32(BurnStatus::Incomplete)); // nothing was triggered
         }},
        {"empty:fetch:1", LoaderCmd::Fetch, Le32(1),
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // A 10-byte reply is a header and CRC with no data at all; the unfaulted second Fetch
             // returns the default chip ID.
             EXPECT_EQ(a.size(), 10u);
             EXPECT_EQ(Accepted(a), Bytes{});
             EXPECT_EQ(Accepted(b), Hex("01800200"));
         }},
        {"zzzz:memread:1", LoaderCmd::MemRead, read,
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             EXPECT_EQ(Accepted(a), Hex("5A7A5A7A 5A7A5A7A"));
             EXPECT_EQ(Accepted(b), Bytes(4, 0));
         }},
        {"ids:any:1:4cb4", LoaderCmd::KeepAlive, {},
         [](const Bytes& a, const Bytes& b, const LoaderHarness&) {
             // The "ids" rule rewrites the first reply's CID and NCID to 4C B4, while the second
             // keeps the fixed pair.
             EXPECT_EQ(Bytes(a.begin() + 2, a.begin() + 4), Hex("4CB4"));
             EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 4), Hex("4CB3"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        LoaderHarness h({c.rule});
        const Bytes first = h.Loader(c.cmd, c.data);
        const Bytes second = h.Loader(c.cmd, c.data);
        c.check(first, second, h);
        // Each rule fires exactly once across the two sends.
        EXPECT_EQ(h.Events("fault").size(), 1u);
    }
}

TEST(LoaderSession, FaultRulesKnowLoaderNames) {
    // Counts can be a single occurrence, "2+" for that occurrence onward, or "*" for every one.
    // Command names may carry an "agent." prefix.
    for (const char* ok : {"drop:sync:1", "nack:efuseburn:1:0x82", "short:agent.runtimecfg:2+:5", "delay:exterase:*:10",
                           "cut:blockread:2:255", "rstatus:blockread:2+:0xff"})
        EXPECT_NO_THROW(FaultRule::Parse(ok)) << ok;
    // A cut length of 256 and a status of 0x100 are over one byte, "efusewrite" is not a loader
    // name, and "cut" needs a length.
    for (const char* bad : {"drop:efusewrite:1", "cut:blockread:1:256", "rstatus:memread:1:0x100", "cut:memread:1"})
        EXPECT_THROW(FaultRule::Parse(bad), std::invalid_argument) << bad;
    // "any" counts command frames only, never the sync word.
    FaultPlan plan;
    plan.Add(FaultRule::Parse("drop:any:1"));
    // Match returns the rules that fired, so the sync word leaves "drop:any:1" unfired and the
    // first UUID command fires it.
    EXPECT_TRUE(plan.Match("sync", Framing::Agent).fired.empty());
    EXPECT_EQ(plan.Match("uuid", Framing::Agent).fired.size(), 1u);
}

} // namespace
} // namespace SimBoardTest
