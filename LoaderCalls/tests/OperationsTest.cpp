// The loader operations on the scripted port: the cells they send, their
// read-back files, the port's read time-out and the refusals made before
// anything is sent.
#include <filesystem>

#include "HostMsgs/RunTmCtl.h"
#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/MemCells.h"
#include "MgrFixture.h"
#include "OtpAccess/EFuseReadCell.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

namespace LoaderCalls::Testing {
namespace {

using namespace SharedDefs;
using Steps = std::vector<EraseStep>;

Steps Listed(const StepPlan& plan) { return Steps(plan.begin(), plan.end()); }

TEST(PlannerTest, EraseSteps) {
    struct Case {
        std::uint64_t addr, len;
        bool chip;
        Steps steps;
    } cases[] = {
        {0x800000, 0x20000, false, {{0x800000, 0x10000}, {0x810000, 0x10000}}},
        {0x801000, 0x800, false, {{0x801000, 0x800}}},
        {0x800000, 0, false, {}},
        {0x800100, 0, false, {{0x800100, 0}}},
        {0x80F000, 0x22000, false, {{0x80F000, 0x1000}, {0x810000, 0x10000}, {0x820000, 0x10000}, {0x830000, 0x1000}}},
        {0x800345, 0x30000, true, {{0x800345, 0x30000}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Listed(PlanEraseSteps(c.addr, c.len, c.chip)), c.steps) << std::hex << c.addr;
}

TEST(PlannerTest, WritePieces) {
    struct Case {
        std::uint64_t len;
        Steps pieces;
    } cases[] = {
        {0, {}},
        {128, {{0x100, 128}}},
        {129, {{0x100, 128}, {0x180, 1}}},
        {256, {{0x100, 128}, {0x180, 128}}},
        {300, {{0x100, 128}, {0x180, 128}, {0x200, 44}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Listed(PlanPieces(0x100, c.len, 128)), c.pieces) << c.len;
}

TEST(PlannerTest, TheLongestRangeIsPlannedAsItGoes) {
    // A whole 32-bit read in 128-byte pieces would be 33 million entries if
    // planned up front; the plan is walked in constant memory instead.
    const StepPlan plan = PlanPieces(0, 0xFFFFFFFF, 128);
    auto it = plan.begin();
    EXPECT_EQ(*it, EraseStep(0, 128));
    for (int i = 0; i < 3; ++i) ++it;
    EXPECT_EQ(*it, EraseStep(384, 128));
    EXPECT_EQ(sizeof(plan), sizeof(StepPlan::iterator));
    std::uint64_t pieces = 0, last = 0;
    for (const auto& [addr, len] : PlanEraseSteps(0x8000, 0xFFFFFFFF, false)) {
        ++pieces;
        last = addr + len;
    }
    EXPECT_EQ(pieces, 0x10000u + 1); // the head up to 0x10000, then whole 64 KiB steps
    EXPECT_EQ(last, 0x8000ull + 0xFFFFFFFF);
}

Bytes EraseCell(std::uint32_t addr, std::uint32_t len) {
    LPCMemEraseCell c;
    c.Assign(addr, len);
    return c.to_bytes();
}

TEST_F(MgrTest, EraseStepsWithTheLongWaitAndPutsTheOldBack) {
    args.memaddr = 0x800000;
    args.memlen = 0x20000;
    Expect(LpcFlashErase, EraseCell(0x800000, 0x10000), Ack(LpcFlashErase));
    Expect(LpcFlashErase, EraseCell(0x810000, 0x10000), Nack(LpcFlashErase, SECDldCtxEraseForbidError));
    // The second step's reply was read with the 40 s erase wait.
    EXPECT_EQ(mgr.LPCFlashErase(args), SECDldCtxEraseForbidError);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
}

TEST_F(MgrTest, EraseWaitFollowsTheEraseType) {
    args.memaddr = 0x800000;
    args.memlen = 0x10000;
    args.erasetype = "0";
    port->ExpectWrite(Frame(LpcFlashErase, EraseCell(0x800000, 0x10000)));
    port->ReplyAt(Seconds(2.5), Ack(LpcFlashErase)); // beyond the raised 2 s wait
    port->ExpectWrite(Frame(LpcFlashErase, EraseCell(0x800000, 0x10000)));
    port->Reply(Ack(LpcFlashErase));
    EXPECT_EQ(mgr.LPCFlashErase(args), 0);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
}

TEST_F(MgrTest, WriteSendsPiecesAndStopsAtARefusedRange) {
    args.wrdata = std::string(300, 'w');
    const auto piece = [](std::uint32_t addr, std::size_t n) {
        LPCMemWrCell c;
        c.Assign(addr, static_cast<std::int64_t>(n));
        c.AssignWrData(Bytes(n, 'w'));
        return c.to_bytes();
    };
    args.memaddr = 0x800000;
    Expect(LpcMemWrite, piece(0x800000, 128), Ack(LpcMemWrite));
    Expect(LpcMemWrite, piece(0x800080, 128), Ack(LpcMemWrite));
    Expect(LpcMemWrite, piece(0x800100, 44), Ack(LpcMemWrite));
    EXPECT_EQ(mgr.LPCMemWr(args), 0);

    TestSupport::LogCapture logs;
    args.memaddr = 0x443ED8; // the third piece runs into the range from 0x444000
    Expect(LpcMemWrite, piece(0x443ED8, 128), Ack(LpcMemWrite));
    Expect(LpcMemWrite, piece(0x443F58, 128), Ack(LpcMemWrite));
    EXPECT_EQ(mgr.LPCMemWr(args), CmdParaError);
    EXPECT_TRUE(logs.Contains("Write error, invalid mem addr:0x443fd8, mem len:0x2c."));
}

TEST_F(MgrTest, MissingWriteFileSendsNothing) {
    args.memaddr = 0x800000;
    args.memwrf = "/nonexistent/w.bin";
    args.wrdata = "abc";
    EXPECT_EQ(mgr.LPCMemWr(args), FileNotExistErr);
}

TEST_F(MgrTest, ReadReplyOfAnotherLengthStopsTheRead) {
    TestSupport::TempDir dir;
    ExpectRead300(dir.Path("r.bin"), 59);
    EXPECT_EQ(mgr.LPCMemRd(args), RspDataLenErr);
    EXPECT_EQ(TestSupport::ReadBytes(args.memrbf), Bytes(240, 1));
}

// The test-window file name puts the line id in front of the name given, so
// the test runs in a scratch working folder.
TEST_F(MgrTest, TestWindowReadLongerThanOneReplyIsRefused) {
    TestSupport::TempDir dir;
    InFolder in(dir.Path(""));
    args.memaddr = 0xFF000000;
    args.memlen = 256;
    args.memrbf = "memrbf";
    EXPECT_EQ(mgr.LPCMemRd(args), ParameterError);
    args.memlen = 255;
    LPCMemRdCell c;
    c.Assign(0xFF000000, 255);
    Expect(LpcMemRead, c.to_bytes(), Ack(LpcMemRead, Bytes(255, 9)));
    EXPECT_EQ(mgr.LPCMemRd(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes("3memrbf_0xff000000_0xff.bin"), Bytes(255, 9));
    EXPECT_EQ(TestSupport::ReadBytes("Thread3_memrbf_0xff000000_0xff.bin"), Bytes());
}

TEST_F(MgrTest, BlockReadWaitsForAWholeBlockAtTheLineRate) {
    TestSupport::TempDir dir;
    args.memaddr = 0x800000;
    args.memlen = 0x10000;
    args.flhstep64k = 1;
    args.agbaud = 921600;
    args.memrbf = dir.Path("b.bin");
    port->SetTimeout(Seconds(5));
    LPCFlhBlkRdCell cell;
    cell.SetOptStorage(0xE0);
    cell.Assign(0);
    port->ExpectWrite(Frame(LpcFlhBlkRead, cell.to_bytes()));
    // At 115,200 baud a block takes 5.7 s on the wire.
    port->ReplyAt(Seconds(5.8), ReplyFrame(LpcFlhBlkRead, 0, 0x4C, 0xB3, 0, Bytes(0x10000, 7), 0xFA));
    EXPECT_EQ(mgr.LPCMemRd(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(args.memrbf), Bytes(0x10000, 7));
    EXPECT_EQ(port->GetTimeout(), Seconds(5));
}

// A test-window reply carries exactly the length asked, whatever its
// accepting status: any other fails the read naming both lengths, before a
// byte of it is kept, and the earlier read-back file stays as it was.
TEST_F(MgrTest, TestWindowReplyOfAnotherLengthFailsTheRead) {
    TestSupport::TempDir dir;
    InFolder in(dir.Path(""));
    args.memaddr = 0xFF000000;
    args.memlen = 0x40;
    args.memrbf = "tw";
    const std::string file = "3tw_0xff000000_0x40.bin";
    LPCMemRdCell cell;
    cell.Assign(0xFF000000, 0x40);
    const struct {
        std::uint8_t status;
        std::size_t len;
    } cases[] = {{0, 0}, {0, 10}, {0, 0x3F}, {0, 0x41}, {0, 0xFF}, {2, 0}, {2, 10}, {0x80, 0x41}, {0, 0x40}, {2, 0x40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int(c.status) << ", " << c.len << " bytes");
        TestSupport::WriteFile(file, std::string("earlier"));
        Expect(LpcMemRead, cell.to_bytes(), ReplyFrame(LpcMemRead, 0, 0x4C, 0xB3, c.status, Bytes(c.len, 9)));
        TestSupport::LogCapture logs;
        const int ret = mgr.LPCMemRd(args);
        if (c.len == 0x40) {
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(TestSupport::ReadBytes(file), Bytes(0x40, 9));
        } else {
            EXPECT_EQ(ret, RspDataLenErr);
            EXPECT_EQ(TestSupport::ReadString(file), "earlier");
            EXPECT_TRUE(logs.Contains(StrFormat("Read error, mem addr:0xff000000 asked 0x40 bytes, got 0x%zx.", c.len)))
                << testing::PrintToString(logs.At(Journal::Level::Error));
        }
    }
}

// A 64 KB block read of 0x20000 bytes at the AP flash's offset 0x10000.
class BlockReadTest : public MgrTest {
protected:
    BlockReadTest() {
        args.memaddr = 0x810000;
        args.memlen = 0x20000;
        args.flhstep64k = 1;
        args.agbaud = 921600;
        args.memrbf = dir.Path("b.bin");
    }
    Bytes Cell(std::uint32_t offset) {
        LPCFlhBlkRdCell cell;
        cell.SetOptStorage(0xE0);
        cell.Assign(offset);
        return cell.to_bytes();
    }
    Bytes Block(std::uint8_t fill, std::uint8_t status = 0) {
        return ReplyFrame(LpcFlhBlkRead, 0, 0x4C, 0xB3, status, Bytes(0x10000, fill), 0xFA);
    }
    TestSupport::TempDir dir;
};

// The second block answered by a reply that accepts without the block: the
// read fails naming both lengths; with no earlier file the first block is
// left, an earlier file stays as it was.
TEST_F(BlockReadTest, AReplyThatIsNoBlockFailsTheRead) {
    const struct {
        const char* what;
        std::uint8_t status;
        std::size_t len;
    } cases[] = {{"status 2, 16 bytes", 2, 16}, {"status 2, no data", 2, 0}, {"status 0x80, 255 bytes", 0x80, 255}};
    for (const bool earlier : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (earlier ? ", earlier file" : ""));
            std::filesystem::remove(args.memrbf);
            if (earlier) TestSupport::WriteFile(args.memrbf, std::string("earlier"));
            Expect(LpcFlhBlkRead, Cell(0x10000), Block(1));
            Expect(LpcFlhBlkRead, Cell(0x20000),
                   ReplyFrame(LpcFlhBlkRead, 0, 0x4C, 0xB3, c.status, Bytes(c.len, 2)));
            TestSupport::LogCapture logs;
            EXPECT_EQ(mgr.LPCMemRd(args), RspDataLenErr);
            EXPECT_TRUE(logs.Contains(StrFormat("Read error, mem addr:0x20000 asked 0x10000 bytes, got 0x%zx.", c.len)))
                << testing::PrintToString(logs.At(Journal::Level::Error));
            const Bytes left = TestSupport::ReadBytes(args.memrbf);
            const std::string before = "earlier";
            EXPECT_EQ(left, earlier ? Bytes(before.begin(), before.end()) : Bytes(0x10000, 1));
        }
    }
}

// Another accepting status with the marker carries a whole block like an
// acknowledgement; the last block is kept whole.
TEST_F(BlockReadTest, AnotherAcceptingStatusWithTheBlockIsRead) {
    args.memlen = 0x18000;
    Expect(LpcFlhBlkRead, Cell(0x10000), Block(1, 2));
    Expect(LpcFlhBlkRead, Cell(0x20000), Block(2, 0x80));
    EXPECT_EQ(mgr.LPCMemRd(args), 0);
    Bytes both(0x10000, 1);
    both.resize(0x20000, 2);
    EXPECT_EQ(TestSupport::ReadBytes(args.memrbf), both);
}

// An acknowledgement without the block's marker is a damaged reply: sent
// again, up to the limit of attempts, and the earlier file stays.
TEST_F(BlockReadTest, AnAcknowledgementWithoutTheMarkerIsSentAgain) {
    TestSupport::WriteFile(args.memrbf, std::string("earlier"));
    for (int i = 0; i < 5; ++i)
        Expect(LpcFlhBlkRead, Cell(0x10000), ReplyFrame(LpcFlhBlkRead, 0, 0x4C, 0xB3, 0, Bytes(16, 1)));
    TestSupport::LogCapture logs;
    EXPECT_EQ(mgr.LPCMemRd(args), MsgMaxCntErr);
    EXPECT_EQ(logs.Count("LpcFlhBlkRead LenthID 16 != 0xfa"), 5);
    EXPECT_EQ(TestSupport::ReadString(args.memrbf), "earlier");
}

class EFuseBurnTest : public MgrTest {
protected:
    // A whole image with its digest.
    Bytes Image() {
        OtpAccess::LPCEFuseRWCell cell("t");
        cell.aECDSAPubkey = Bytes(64, 0x42);
        cell.UpdateHash();
        return cell.to_bytes();
    }
    TestSupport::TempDir dir;
};

TEST_F(EFuseBurnTest, OnlyAWholeImageWithItsDigestIsSent) {
    args.efusebin = dir.Path("e.bin");
    const Bytes good = Image();
    Bytes bad = good;
    bad[0] ^= 1;
    Bytes longer = good;
    longer.resize(200, 0xEE);
    // An eFuse burn cannot be undone: a file with bytes past the image may be
    // a wrong file, so nothing of it goes out.
    for (const Bytes& refused : {Bytes(good.begin(), good.begin() + 147), bad, longer}) {
        TestSupport::WriteFile(args.efusebin, refused);
        EXPECT_EQ(mgr.LPCEFuseBurn(args), FileCheckErr);
    }
    // A huge file is refused after reading one byte past the image.
    TestSupport::WriteFile(args.efusebin, good);
    std::filesystem::resize_file(args.efusebin, std::uintmax_t{1} << 34);
    EXPECT_EQ(mgr.LPCEFuseBurn(args), FileCheckErr);

    TestSupport::WriteFile(args.efusebin, good);
    Expect(LpcEFuseBurn, good, Ack(LpcEFuseBurn));
    EXPECT_EQ(mgr.LPCEFuseBurn(args), 0);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
}

// An eFuse read takes one whole image: a reply of another length fails the
// read at once, is not asked for again, and writes no file.
TEST_F(MgrTest, EFuseReadReplyOfAnotherLengthFailsTheRead) {
    TestSupport::TempDir dir;
    args.efuserbf = dir.Path("e.bin");
    const std::string file = dir.Path("line3_e.bin");
    for (const std::size_t len : {0, 147, 149, 255}) {
        SCOPED_TRACE(testing::Message() << len << " bytes");
        Expect(LpcEFuseRead, OtpAccess::LPCEFuseReadCell().to_bytes(), Ack(LpcEFuseRead, Bytes(len, 3)));
        TestSupport::LogCapture logs;
        EXPECT_EQ(mgr.LPCEFuseRead(args), RspDataLenErr);
        EXPECT_TRUE(logs.Contains(StrFormat("CheckRsp Lenth(%zu) != EFuseReadRspCellLen(148)", len)));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    Expect(LpcEFuseRead, OtpAccess::LPCEFuseReadCell().to_bytes(), Ack(LpcEFuseRead, Bytes(148, 3)));
    EXPECT_EQ(mgr.LPCEFuseRead(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(file), Bytes(148, 3));
}

class ExtStorTest : public MgrTest {
protected:
    ExtStorTest() {
        args.tTransPara = std::make_shared<TransParaClass>();
        StorResClass ef;
        ef.name = "EF01";
        ef.base_lna = 0x20000000;
        ef.base_size = 0x40000;
        SetExtStor(args.tTransPara->GetAssoPara().ext_stor_dict, "EF01", ef);
        args.ext_stor_name = "EF01";
    }
    static Bytes EraseCmd(std::uint32_t offset, std::uint32_t len) {
        ETCErsEFStorIE ie;
        ie.ExtStorNameStr = "EF01";
        ie.StorBaseAddr = 0x20000000;
        ie.Assign(offset, len);
        LPCExtendCmdCell cell(LpcETCErsExtFlh);
        cell.AssignDataBytes(ie.to_bytes());
        return cell.to_bytes();
    }
};

TEST_F(ExtStorTest, EraseSendsOffsetsWithinTheArea) {
    args.memaddr = 0x20030000;
    args.memlen = 0xFFFFFFFF; // to the end of the area
    Expect(LpcTransExtendCmd, EraseCmd(0x30000, 0x10000), Ack(LpcTransExtendCmd));
    EXPECT_EQ(mgr.LPCETCEraseEFStor(args), 0);
}

TEST_F(ExtStorTest, EraseOutsideTheAreaSendsNothing) {
    struct Case {
        std::int64_t addr, len;
        int result;
    } cases[] = {
        {0x20030000, 0x10001, ParameterError},
        {0x1FFFFFFF, 2, ParameterError},
        {0x20040000, 0xFFFFFFFF, ParameterError},
    };
    for (const auto& c : cases) {
        args.memaddr = c.addr;
        args.memlen = c.len;
        EXPECT_EQ(mgr.LPCETCEraseEFStor(args), c.result) << std::hex << c.addr;
    }
    args.ext_stor_name = "EF02";
    EXPECT_EQ(mgr.LPCETCEraseEFStor(args), UnknownExtStorError);
}

TEST_F(MgrTest, RunTimeConfigurationResult) {
    struct Case {
        Bytes reply;
        int result;
    } cases[] = {
        {{1, 0, 0, 0}, 0},
        {{7, 0, 0, 0}, 0},
        {{6, 0, 0, 0}, RunTmCtlParaVerifyErr},
        {{1, 0}, ParameterError},
    };
    for (const auto& c : cases) {
        HostMsgs::PrRunTmCtlParaCls para;
        Expect(LpcTransExtendCmd, {1, 1, 0, 0, 0, 0, 0, 0}, Ack(LpcTransExtendCmd, c.reply));
        EXPECT_EQ(mgr.LPCETCRunTmCfg(args, para), c.result);
    }
}

TEST_F(MgrTest, ExtendedCommandRefusals) {
    args.termode_v = 2;
    Expect(LpcTransExtendCmd, {0, 1, 0, 0, 2, 0, 0, 0, 1, 2}, Nack(LpcTransExtendCmd, LPCTurnSecDldEFuseChkError));
    EXPECT_EQ(mgr.LPCETCSetTermMd(args), LPCTurnSecDldEFuseChkError);
    args.imgid = 0x43504249;
    Expect(LpcBurnOne, {0x49, 0x42, 0x50, 0x43}, Nack(LpcBurnOne, SECDldCtxBurnForbidError));
    EXPECT_EQ(mgr.LPCBurnOneTrig(args), SECDldCtxBurnForbidError);
    LPCOptPara opt;
    opt.SetOptStorage(0xE1);
    Expect(LpcBurnOne, {0x49, 0x42, 0x50, 0x43, 1, 0xE1}, Nack(LpcBurnOne, SECDldCtxBurnForbidError));
    EXPECT_EQ(mgr.LPCBurnOneExtTrig(args, opt), NACK);
}

} // namespace
} // namespace LoaderCalls::Testing

namespace LoaderCalls::Testing {
namespace {

TEST_F(MgrTest, UuidReadBackFile) {
    TestSupport::TempDir dir;
    const Bytes uuid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    args.uuidrbf = dir.Path("uid.bin");
    Expect(LPCFlhUUIDRd, {0x01, 0xE0}, Ack(LPCFlhUUIDRd, uuid));
    EXPECT_EQ(mgr.LPCReadUUID(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(args.uuidrbf), uuid);
    Expect(LPCFlhUUIDRd, {0x01, 0xE0}, Nack(LPCFlhUUIDRd, SharedDefs::StorRDIDError));
    EXPECT_EQ(mgr.LPCReadUUID(args), SharedDefs::StorRDIDError);
    // A refused read leaves the earlier file as it was.
    EXPECT_EQ(TestSupport::ReadBytes(args.uuidrbf), uuid);
    args.uuidrbf = dir.Path("missing/uid.bin");
    EXPECT_EQ(mgr.LPCReadUUID(args), SharedDefs::FileNotExistErr);
}

} // namespace
} // namespace LoaderCalls::Testing
