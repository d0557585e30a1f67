// Payload cells: the byte examples of every cell, and every field that does
// not fit its wire width refused instead of cut.
#include <gtest/gtest.h>

#include <functional>

#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "LoaderCalls/SecNegoCells.h"
#include "LoaderCalls/SecSwitchCells.h"
#include "SharedDefs/CellWriter.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/Logging.h"

using namespace LoaderCalls;
using SharedDefs::Bytes;
using SharedDefs::CellRangeError;

namespace {

// Joins the byte pieces in order, so that expected wire images can be written as fixed bytes plus
// runs of zeros.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) SharedDefs::PutBytes(out, p);
    return out;
}

Bytes Z(std::size_t n) { return Bytes(n, 0); }

// One encoding and the exact bytes it must give. The name is printed when they differ.
struct Example {
    const char* name;
    std::function<Bytes()> encode;
    Bytes expected;
};

} // namespace

// Every 32-bit field goes out lowest byte first, with the length before the address.
// Assign(0x800000, 0x10000) on the erase cell yields 00 00 01 00 and then 00 00 80 00. A fresh
// cell encodes as zeros. A write sends all its data, even when that is more than its length. Reset
// clears the data and both fields.
TEST(Cells, ByteExamples) {
    // The block read cell adds 01 and an id for a nonzero storage id. Its external element is 02,
    // three reserved bytes, the name length and a name padded to 15 bytes. Reset drops that
    // element. The fetch cell sends a 32-bit instruction and then its parameters. The burn-one
    // cell's storage element disappears when the storage is set back to 0. The carrier sends a
    // 32-bit code, a 32-bit payload length and the payload; no value and an empty payload give the
    // same 8 bytes.
    const Example examples[] = {
        {"erase", [] { LPCMemEraseCell c; c.Assign(0x800000, 0x10000); return c.to_bytes(); },
         {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00}},
        {"read, fresh", [] { return LPCMemRdCell().to_bytes(); }, Z(8)},
        {"read", [] { LPCMemRdCell c; c.Assign(0x4000, 240); return c.to_bytes(); }, {240, 0, 0, 0, 0, 0x40, 0, 0}},
        {"write", [] { LPCMemWrCell c; c.Assign(0x4000, 4); c.AssignWrData({0x11, 0x22, 0x33, 0x44}); return c.to_bytes(); },
         {0x04, 0, 0, 0, 0x00, 0x40, 0, 0, 0x11, 0x22, 0x33, 0x44}},
        {"write, data longer than its length",
         [] { LPCMemWrCell c; c.Assign(0x4000, 1); c.AssignWrData({1, 2}); return c.to_bytes(); },
         {1, 0, 0, 0, 0, 0x40, 0, 0, 1, 2}},
        {"write, reset", [] { LPCMemWrCell c; c.Assign(0x4000, 4); c.AssignWrData({1}); c.Reset(); return c.to_bytes(); }, Z(8)},
        {"block read", [] { LPCFlhBlkRdCell c; c.Assign(0x10000); return c.to_bytes(); },
         {0x01, 0, 0, 0, 0x00, 0x00, 0x01, 0x00}},
        {"block read, CP flash",
         [] { LPCFlhBlkRdCell c; c.SetOptStorage(0xE1); c.Assign(0x10000); return c.to_bytes(); },
         {0x01, 0, 0, 0, 0x00, 0x00, 0x01, 0x00, 0x01, 0xE1}},
        {"block read, external storage",
         [] { LPCFlhBlkRdCell c; c.SetOptStorage(0xEF); c.SetOptExtStorInfo("EF", 2); c.Assign(0); return c.to_bytes(); },
         Cat({{1, 0, 0, 0}, Z(4), {0x01, 0xEF, 0x02, 0, 0, 0, 0x02, 0x45, 0x46}, Z(13)})},
        {"block read, external storage without id",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("EF", 2); c.Assign(0); return c.to_bytes(); },
         Cat({{1, 0, 0, 0}, Z(4), {0x02, 0, 0, 0, 0x02, 0x45, 0x46}, Z(13)})},
        {"block read, empty name", [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("", 0); c.Assign(0); return c.to_bytes(); },
         Cat({{1, 0, 0, 0}, Z(4), {0x02, 0, 0, 0, 0x00}, Z(15)})},
        {"block read, name of 15 bytes",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("ABCDEFGHIJKLMNO", 15); c.Assign(0); return c.to_bytes(); },
         Cat({{1, 0, 0, 0}, Z(4), {0x02, 0, 0, 0, 15}, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'}})},
        {"block read, reset drops the external element",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("EF", 2); c.Reset(); c.Assign(0); return c.to_bytes(); },
         Cat({{1, 0, 0, 0}, Z(4)})},
        {"UUID read", [] { return LPCUUIDRdCell().to_bytes(); }, {0x01, 0xE0}},
        {"fetch, fresh", [] { return LPCMiscFetchCell().to_bytes(); }, Z(4)},
        {"fetch chip id with parameters",
         [] { LPCMiscFetchCell c; c.FetchInst = MiscFetchChipIDInst; c.SetInstPara({0xAA, 0xBB}); return c.to_bytes(); },
         {1, 0, 0, 0, 0xAA, 0xBB}},
        {"fetch device version, empty parameters",
         [] { LPCMiscFetchCell c; c.FetchInst = MiscFetchFbDevVerInst; c.SetInstPara({}); return c.to_bytes(); },
         {2, 0, 0, 0}},
        {"fetch, reset", [] { LPCMiscFetchCell c; c.FetchInst = 2; c.SetInstPara({1}); c.Reset(); return c.to_bytes(); }, Z(4)},
        {"burn one", [] { LPCBurnOneCell c; c.Assign(0x12345678); return c.to_bytes(); }, {0x78, 0x56, 0x34, 0x12}},
        {"burn one on CP flash",
         [] { LPCBurnOneCell c; c.Assign(0x12345678); c.SetOptStorage(0xE1); return c.to_bytes(); },
         {0x78, 0x56, 0x34, 0x12, 0x01, 0xE1}},
        {"burn one, storage removed",
         [] { LPCBurnOneCell c; c.Assign(0x12345678); c.SetOptStorage(0xE1); c.SetOptStorage(0); return c.to_bytes(); },
         {0x78, 0x56, 0x34, 0x12}},
        {"terminate mode, fresh", [] { return ETCTermMdCell().to_bytes(); }, {0x01, 0x00}},
        {"terminate mode 2", [] { ETCTermMdCell c; c.SetTermMdType(2); return c.to_bytes(); }, {0x01, 0x02}},
        {"carrier of terminate mode",
         [] { LPCExtendCmdCell c(LpcETCSwtRstToPwDn); c.AssignDataBytes(ETCTermMdCell().to_bytes()); return c.to_bytes(); },
         {0x00, 0x01, 0, 0, 0x02, 0, 0, 0, 0x01, 0x00}},
        {"carrier without payload", [] { return LPCExtendCmdCell(0x101).to_bytes(); }, {0x01, 0x01, 0, 0, 0, 0, 0, 0}},
        {"carrier with no value", [] { LPCExtendCmdCell c(0x101); c.AssignDataBytes(std::nullopt); return c.to_bytes(); },
         {0x01, 0x01, 0, 0, 0, 0, 0, 0}},
        {"carrier with empty payload", [] { LPCExtendCmdCell c(0x101); c.AssignDataBytes(Bytes{}); return c.to_bytes(); },
         {0x01, 0x01, 0, 0, 0, 0, 0, 0}},
        {"carrier, reset", [] { LPCExtendCmdCell c(0x101); c.AssignDataBytes(Bytes{1}); c.Reset(); return c.to_bytes(); }, Z(8)},
        {"burn into external storage",
         [] {
             // The name length byte comes from the string, "EF" giving 2, and the name is padded
             // to 15 bytes. The four 32-bit fields follow, each lowest byte first: 0x90000000
             // becomes 00 00 00 90, for 33 bytes in all.
             ETCBurnExtImgIE c;
             c.ExtStorNameStr = "EF";
             c.ImageId = 0x464C5849;
             c.BurnBaseAddr = 0x90000000;
             c.BurnFileOffst = 0x1000;
             c.BurnFileSz = 0x20;
             return c.to_bytes();
         },
         Cat({{0x10, 0x02, 0x45, 0x46}, Z(13), {0x49, 0x58, 0x4C, 0x46, 0, 0, 0, 0x90, 0, 0x10, 0, 0, 0x20, 0, 0, 0}})},
        {"erase external storage step",
         [] { ETCErsEFStorIE c; c.ExtStorNameStr = "EFID01"; c.Assign(0x10000, 0x10000); return c.to_bytes(); },
         Cat({{0x12, 0x06, 'E', 'F', 'I', 'D', '0', '1'}, Z(9), Z(4), {0, 0, 1, 0}, {0, 0, 1, 0}})},
        {"erase external storage, empty name", [] { return ETCErsEFStorIE().to_bytes(); }, Cat({{0x12, 0x00}, Z(15), Z(12)})},
        {"secure switch", [] { LPCTurnSecDldCell c; c.Assign(1, 0, 2, 5); return c.to_bytes(); }, Cat({{1, 2, 5, 0}, Z(28)})},
        {"secure switch, limit flag last", [] { LPCTurnSecDldCell c; c.Assign(0, 1, 0, 0); return c.to_bytes(); },
         Cat({{0, 0, 0, 1}, Z(28)})},
        {"secure switch, reset", [] { LPCTurnSecDldCell c; c.Assign(1, 1, 1, 1); c.Reset(); return c.to_bytes(); }, Z(32)},
    };
    // Each example runs on its own fresh cell, so no state carries from one to the next.
    for (const Example& e : examples) EXPECT_EQ(e.encode(), e.expected) << e.name;
}

// Each value sits one step outside its field: 2^32 or -1 for 32-bit fields, 256 for single bytes,
// 2^24 for the 24-bit reserved field, and 16 bytes for the name. A name length of 256 is refused
// even though the name itself fits.
TEST(Cells, FieldsThatDoNotFitAreRefused) {
    const std::pair<const char*, std::function<Bytes()>> refused[] = {
        {"erase length 2^32", [] { LPCMemEraseCell c; c.Assign(0, 0x100000000); return c.to_bytes(); }},
        {"erase address -1", [] { LPCMemEraseCell c; c.Assign(-1, 4); return c.to_bytes(); }},
        {"read address 2^32", [] { LPCMemRdCell c; c.Assign(0x100000000, 4); return c.to_bytes(); }},
        {"write length -1", [] { LPCMemWrCell c; c.Assign(0, -1); return c.to_bytes(); }},
        {"block read storage id 256", [] { LPCFlhBlkRdCell c; c.SetOptStorage(256); c.Assign(0); return c.to_bytes(); }},
        {"block read name length 256",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("EF", 256); c.Assign(0); return c.to_bytes(); }},
        {"block read reserved 2^24",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("EF", 2); c.ExtStorInfoRsv = 1 << 24; c.Assign(0); return c.to_bytes(); }},
        {"block read name of 16 bytes",
         [] { LPCFlhBlkRdCell c; c.SetOptExtStorInfo("ABCDEFGHIJKLMNOP", 16); c.Assign(0); return c.to_bytes(); }},
        {"UUID storage id 256", [] { LPCUUIDRdCell c; c.StorageId = 256; return c.to_bytes(); }},
        {"fetch instruction 2^32", [] { LPCMiscFetchCell c; c.FetchInst = 0x100000000; return c.to_bytes(); }},
        {"burn one image id 2^32", [] { LPCBurnOneCell c; c.Assign(0x100000000); return c.to_bytes(); }},
        {"burn one image id -1", [] { LPCBurnOneCell c; c.Assign(-1); return c.to_bytes(); }},
        {"terminate mode 256", [] { ETCTermMdCell c; c.SetTermMdType(256); return c.to_bytes(); }},
        {"carrier code 2^32", [] { return LPCExtendCmdCell(0x100000000).to_bytes(); }},
        {"external burn size 2^32", [] { ETCBurnExtImgIE c; c.BurnFileSz = 0x100000000; return c.to_bytes(); }},
        {"external erase offset -1", [] { ETCErsEFStorIE c; c.Assign(-1, 0); return c.to_bytes(); }},
        {"negotiation flag 256", [] { LPCSecDldNegoCell c; c.SetBLImgDevelopUpgFlag(256); return c.to_bytes(); }},
        {"secure switch delay 256", [] { LPCTurnSecDldCell c; c.Assign(0, 0, 0, 256); return c.to_bytes(); }},
    };
    // Only the exception type is checked. Which field is named in the message is not checked.
    for (const auto& [name, encode] : refused) EXPECT_THROW(encode(), CellRangeError) << name;
}

TEST(Cells, ExternalStorageNamesCountInUtf8Bytes) {
    // "É" is two bytes: seven of them are 14 bytes and fit; eight do not.
    std::string seven, eight;
    // Each pair of escapes is one two-byte character, so seven of them make 14 bytes and eight
    // make 16.
    for (int i = 0; i < 7; ++i) seven += "\xC3\x89";
    eight = seven + "\xC3\x89";
    ETCBurnExtImgIE burn;
    burn.ExtStorNameStr = seven;
    // 33 bytes is the element byte, the length byte, the 15-byte name field and four 32-bit
    // fields.
    const Bytes wire = burn.to_bytes();
    EXPECT_EQ(wire.size(), 33u);
    EXPECT_EQ(wire[1], 14);
    // Encoding writes the derived byte length back into ExtStorNameLen.
    EXPECT_EQ(burn.ExtStorNameLen, 14);
    // Name bytes sit at offsets 2 to 15, so offset 16 is the only padding byte left.
    EXPECT_EQ(wire[16], 0) << "one padding byte";

    ETCErsEFStorIE erase;
    erase.ExtStorNameLen = 3;
    erase.ExtStorNameStr = eight;
    // A 16-byte name is refused before anything is assigned, so the preset length of 3 is still
    // there afterwards.
    EXPECT_THROW(erase.to_bytes(), CellRangeError);
    EXPECT_EQ(erase.ExtStorNameLen, 3) << "a refused name changes nothing";
    erase.ExtStorNameStr = "EF";
    // An accepted name overwrites the caller's length with the name's byte count, 2 here.
    erase.to_bytes();
    EXPECT_EQ(erase.ExtStorNameLen, 2) << "the caller's value is replaced";
}

TEST(Cells, SecureNegotiationRequest) {
    Bytes sign(64);
    for (int i = 0; i < 64; ++i) sign[i] = static_cast<std::uint8_t>(i + 1);
    LPCSecDldNegoCell c;
    c.SetSignBytes(sign);
    // Only 0x3C and 0x2B reach the wire, lowest first; the 0x1A byte is dropped.
    c.SetMapSecLpcCId(0x1A2B3C);
    c.SetBLImgDevelopUpgFlag(1);
    // The layout is a 4-byte force word, 64 signature bytes, 2 CID bytes, 2 reserved bytes, the
    // flag and 7 reserved bytes, 80 bytes in all.
    const Bytes plain = Cat({Z(4), sign, {0x3C, 0x2B}, Z(2), {1}, Z(7)});
    EXPECT_EQ(c.to_bytes(), plain) << "only the two low bytes of the word";
    // This puts SecNegoForceTestMagic, lowest byte first, into the first four bytes and leaves
    // every other byte as it was.
    c.SecNegoForceCrTest();
    Bytes forced = plain;
    SharedDefs::Bytes magic;
    SharedDefs::PutLe32(magic, SharedDefs::SecNegoForceTestMagic);
    std::copy(magic.begin(), magic.end(), forced.begin());
    EXPECT_EQ(c.to_bytes(), forced);
    c.Reset();
    // Reset zeroes the signature, the CID and the flag but keeps the force word: 4 plus 76 bytes.
    EXPECT_EQ(c.to_bytes(), Cat({magic, Z(76)})) << "the force-test word stays";
    EXPECT_EQ(LPCSecDldNegoCell().to_bytes().size(), 80u);
}

TEST(Cells, SecureNegotiationReply) {
    Bytes data(22, 0);
    // Bytes 0x10 to 0x18 land in the nine agent fields in order, so the seventh field reads 0x16
    // and the ninth reads 0x18.
    for (int i = 0; i < 9; ++i) data[i] = static_cast<std::uint8_t>(0x10 + i);
    data[16] = 1, data[17] = 2, data[18] = 3, data[19] = 4, data[20] = 1, data[21] = 1;
    data.push_back(0x99); // bytes after 21 are ignored
    LPCSecDldNegoRspCell rsp("Line7");
    // 22 is 6 plus the 16-byte agent block.
    EXPECT_EQ(rsp.GetDefinedCellLen(), 22u);
    rsp.from_bytes(data);
    EXPECT_EQ(rsp.GetNegoResultBitMap(), 0x04030201u);
    EXPECT_EQ(rsp.ChkNegoSuc(), 1);
    EXPECT_EQ(rsp.GetNegoRspResultMd(), 1);
    const PeerSecDldMgrData& peer = rsp.tPeerSecDldMgrData;
    EXPECT_EQ(peer.AgFuseSecurityEn, 0x10);
    EXPECT_EQ(peer.AgSecDldCtxCreatResult, 0x16);
    EXPECT_EQ(peer.AgSecDldCtxMapCIDHi, 0x18);
    // Only a success byte of exactly 1 counts: 0, 2 and 0xFF all read as no success.
    for (std::uint8_t suc : {0, 2, 0xFF}) {
        data[20] = suc;
        rsp.from_bytes(data);
        EXPECT_EQ(rsp.ChkNegoSuc(), 0) << int(suc);
    }

    // The agent state alone, shorter than 16 bytes: told, and read.
    PeerSecDldMgrData state("Line7");
    TestSupport::LogCapture log;
    // Ten bytes is short of 16, so an error is logged, yet the first nine fields are still filled
    // and the ninth gets 9.
    state.from_bytes(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_TRUE(log.Contains("PeerSecDldMgrData data len 10, too short."));
    EXPECT_EQ(state.AgSecDldCtxMapCIDHi, 9);
}

TEST(Cells, RecordsThatOnlyHoldBytes) {
    LPCResetRspCell reset;
    EXPECT_EQ(Bytes(reset.ResetRspBytes.begin(), reset.ResetRspBytes.end()),
              (Bytes{0x72, 0x73, 0x70, 0x2E, 0x5A, 0x5A, 0x5A, 0x5A}));
    Bytes le;
    // The two 32-bit words, written lowest byte first, reproduce ResetRspBytes exactly.
    SharedDefs::PutLe32(le, reset.ResetRspChars);
    SharedDefs::PutLe32(le, reset.ResetRspFix5A);
    EXPECT_EQ(le, Bytes(reset.ResetRspBytes.begin(), reset.ResetRspBytes.end()));
    // from_bytes keeps the raw bytes as given, and Reset leaves Data holding no value.
    reset.from_bytes(Bytes{9, 8, 7});
    EXPECT_EQ(reset.Data, (Bytes{9, 8, 7}));
    reset.Reset();
    EXPECT_FALSE(reset.Data);

    LPCMiscFetchRspData fetched;
    // The fetch reply data is empty until it is set, and it returns the set bytes unchanged.
    EXPECT_TRUE(fetched.to_bytes().empty());
    fetched.SetRspBytes({0x12, 0xAB});
    EXPECT_EQ(fetched.to_bytes(), (Bytes{0x12, 0xAB}));

    LPCMiscFetchCtx ctx;
    // The context holds neither a cell nor a reply until one is set.
    EXPECT_FALSE(ctx.GetFetchCell());
    EXPECT_FALSE(ctx.GetFetchRspData());
    LPCMiscFetchCell cell;
    cell.FetchInst = MiscFetchChipIDInst;
    ctx.SetFetchCell(cell);
    EXPECT_EQ(ctx.GetFetchCell()->to_bytes(), (Bytes{1, 0, 0, 0}));

    LPCExtendCmdCell carrier(LpcETCRunTmCfg);
    // The carrier's saved reply is empty until SaveRspBytes stores one.
    EXPECT_TRUE(carrier.GetRspBytes().empty());
    carrier.SaveRspBytes({1, 0, 0, 0});
    EXPECT_EQ(carrier.GetRspBytes(), (Bytes{1, 0, 0, 0}));

    // A default storage id of 0 is the value the block read cell treats as no storage element.
    EXPECT_EQ(LPCOptPara().StorageId, 0);
}
