// The manager against the simulated board over a pseudo-terminal: the real
// serial port, the board's own frame code, real time.
#include <filesystem>
#include <functional>

#include "HostMsgs/RunTmCtl.h"
#include "LoaderCalls/FetchCells.h"
#include "MgrFixture.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/FileSizeLimit.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace LoaderCalls::Testing {
namespace {

using namespace SharedDefs;

class Ctx final : public SecDldCtxLink {
public:
    explicit Ctx(FakeLine& line) : line(line) {}
    Bytes GetSignBytes() override { return Bytes(64, 0x3C); }
    std::uint16_t GetMapSecLpcCId() override { return 0xA55A; }
    std::int64_t GetBLImgDevelopUpgFlag() override { return 0; }
    std::int64_t ChkSecNegoForceCrTest() override { return 0; }
    void SetSecDldLastNegoSuc() override { line.negoSuc = 1; }
    void SetSecDldLastNegoFail() override { line.negoSuc = 0; }
    void SetLastNegoRspSecMd(int m) override { line.secMd = m; }
    FakeLine& line;
};

class OnBoard : public LpcTest {
protected:
    void Start(std::vector<std::string> options) {
        options.insert(options.begin(), {"--start", "agent"});
        board = std::make_unique<TestSupport::SimBoardProcess>(options);
        std::shared_ptr<SerialPort> port = MakeSerialPort(board->Port(), 1500000, Seconds(5));
        port->Open();
        args.ser = port;
        args.LineId = 2;
        args.tTransPara = std::make_shared<TransParaClass>();
        StorResClass ef;
        ef.name = "EF01";
        ef.base_lna = 0x30000000;
        ef.base_size = 0x100000;
        SetExtStor(args.tTransPara->GetAssoPara().ext_stor_dict, "EF01", ef);
    }
    std::string InDir(const std::string& name) { return dir.Path(name); }

    TestSupport::TempDir dir;
    FakeLine line;
    LPCManage mgr{line};
    Ctx ctx{line};
    std::unique_ptr<TestSupport::SimBoardProcess> board;
    ParaArgs args;
};

TEST_F(OnBoard, EveryOperationOfALine) {
    Start({"--uuid", "00112233445566778899aabbccddeeff", "--chip-id", "01020304"});
    InFolder in(dir.Path("")); // generated read-back names are relative
    ASSERT_EQ(mgr.LPCSyncProcess(args), 0);
    line.cfgSup = 1;
    ASSERT_EQ(mgr.LPCSecDldCtxNegoCall(args, ctx), 0);
    EXPECT_EQ(line.secMd, 0);

    // Erase, write 300 bytes, read them back in 240-byte pieces.
    args.memaddr = 0x810000;
    args.memlen = 0x20000;
    EXPECT_EQ(mgr.LPCFlashErase(args), 0);
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    args.wrdata.assign(data.begin(), data.end());
    EXPECT_EQ(mgr.LPCMemWr(args), 0);
    args.memlen = 300;
    args.memrbf = InDir("mem.bin");
    EXPECT_EQ(mgr.LPCMemRd(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(args.memrbf), data);

    // Block reads: whole blocks, named after the offset.
    args.flhstep64k = 1;
    args.memrbf = "memrbf";
    args.memlen = 0x18000;
    EXPECT_EQ(mgr.LPCMemRd(args), 0);
    const Bytes blocks = TestSupport::ReadBytes("Thread2_memrbf_0x10000_0x18000.bin");
    ASSERT_EQ(blocks.size(), 0x20000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), blocks.begin()));
    EXPECT_EQ(blocks[300], 0xFF);

    // External storage: erase, then the area's bytes exactly.
    args.ext_stor_name = "EF01";
    args.memaddr = 0x30010000;
    args.memlen = 0x10001;
    args.erasetype = "";
    EXPECT_EQ(mgr.LPCETCEraseEFStor(args), 0);
    EXPECT_EQ(mgr.LPCExtStorRead(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes("Thread2_memrbf_0x10000_0x10001.bin"), Bytes(0x10001, 0xFF));

    // eFuse burn, then read: the same 148 bytes.
    OtpAccess::LPCEFuseRWCell image("t");
    image.aECDSAPubkey = Bytes(64, 0x42);
    image.UpdateHash();
    args.efusebin = InDir("efuse.bin");
    TestSupport::WriteFile(args.efusebin, image.to_bytes());
    EXPECT_EQ(mgr.LPCEFuseBurn(args), 0);
    args.efuserbf = "efuse_rbf.bin";
    EXPECT_EQ(mgr.LPCEFuseRead(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes("line2_efuse_rbf.bin"), image.to_bytes());
    // The line's prefix goes before the file's own name, in its folder.
    std::filesystem::create_directory(InDir("sub"));
    args.efuserbf = InDir("sub") + "/rbf.bin";
    EXPECT_EQ(mgr.LPCEFuseRead(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(InDir("sub") + "/line2_rbf.bin"), image.to_bytes());
    // A read-back name whose folder is missing is refused with that cause.
    args.efuserbf = "no_such_folder/rbf.bin";
    {
        TestSupport::LogCapture cap;
        EXPECT_EQ(mgr.LPCEFuseRead(args), FileNotExistErr);
        EXPECT_TRUE(cap.Contains("efuserbf(no_such_folder/line2_rbf.bin) cannot be written"));
        EXPECT_TRUE(cap.Contains("the folder no_such_folder does not exist")) << cap.Text();
    }
    // A read whose file cannot be written (the file-size limit stands in for
    // a full disk) leaves the earlier file as it was.
    args.efuserbf = "efuse_rbf.bin";
    TestSupport::WriteFile("line2_efuse_rbf.bin", std::string(135, 'e'));
    {
        const TestSupport::FileSizeLimit limit(8);
        EXPECT_EQ(mgr.LPCEFuseRead(args), FileNotExistErr);
    }
    EXPECT_EQ(TestSupport::ReadString("line2_efuse_rbf.bin"), std::string(135, 'e'));

    // Identity.
    args.uuidrbf = InDir("uuid.bin");
    EXPECT_EQ(mgr.LPCReadUUID(args), 0);
    EXPECT_EQ(TestSupport::ReadBytes(args.uuidrbf),
              (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}));
    LPCMiscFetchCtx fetch;
    LPCMiscFetchCell cell;
    cell.FetchInst = MiscFetchChipIDInst;
    fetch.SetFetchCell(cell);
    EXPECT_EQ(mgr.LPCMiscFetch(args, fetch), 0);
    EXPECT_EQ(fetch.GetFetchRspData(), (Bytes{1, 2, 3, 4}));

    // Run-time configuration, terminal mode, reset.
    HostMsgs::PrRunTmCtlParaCls runtime;
    runtime.SetChipCtlParaEn(1);
    EXPECT_EQ(mgr.LPCETCRunTmCfg(args, runtime), 0);
    args.termode_v = 1;
    EXPECT_EQ(mgr.LPCETCSetTermMd(args), 0);
    EXPECT_EQ(mgr.LPCSysReset(args), 0);
    EXPECT_TRUE(board->WaitFor("power-cycle"));
    const auto modes = board->Await("term-mode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0]["mode"], 1);
    EXPECT_TRUE(board->Violations().empty()) << board->Violations().front().dump();
}

TEST_F(OnBoard, SecureModeNegotiatedAndRefused) {
    Start({"--secure", "--chip-id", "0a0b", "--fault", "nack:nego:2:0xdf"});
    line.cfgSup = 1;
    ASSERT_EQ(mgr.LPCSyncProcess(args), 0);
    args.imgid = 0x444B4249;
    EXPECT_EQ(mgr.LPCBurnOneTrig(args), LPCmdRealCIDNotSetErr);
    ASSERT_EQ(mgr.LPCSecDldCtxNegoCall(args, ctx), 0);
    EXPECT_EQ(line.secMd, 1);
    // Later commands go out, and are answered, under the line's own pair.
    LPCMiscFetchCtx fetch;
    LPCMiscFetchCell cell;
    cell.FetchInst = MiscFetchChipIDInst;
    fetch.SetFetchCell(cell);
    EXPECT_EQ(mgr.LPCMiscFetch(args, fetch), 0);
    const auto negotiated = board->Await("negotiated");
    ASSERT_EQ(negotiated.size(), 1u);
    EXPECT_EQ(negotiated[0]["cid"], 0x5A);
    EXPECT_EQ(mgr.LPCSecDldCtxNegoCall(args, ctx), NACK);
    EXPECT_EQ(line.negoSuc, 1); // a failed exchange leaves the earlier outcome
    EXPECT_TRUE(board->Violations().empty()) << board->Violations().front().dump();
}

// A resetting agent's reply may be spoilt: the acknowledgement or the Zz
// pattern under a bad CRC-32 still answers the reset, which is not sent again.
TEST_F(OnBoard, GarbledResetRepliesCountAsAnswered) {
    for (const char* data : {"", "zzzz:sysreset:1"}) {
        SCOPED_TRACE(data);
        std::vector<std::string> options{"--fault", "badcrc:sysreset:1"};
        if (*data) options.insert(options.end(), {"--fault", data});
        Start(options);
        ASSERT_EQ(mgr.LPCSyncProcess(args), 0);
        TestSupport::LogCapture logs;
        EXPECT_EQ(mgr.LPCSysReset(args), 0);
        EXPECT_TRUE(logs.Contains("CheckRsp, Likely a reset rsp"));
        EXPECT_TRUE(board->WaitFor("power-cycle"));
        EXPECT_EQ(board->Await("fault", *data ? 2u : 1u).size(), *data ? 2u : 1u);
        std::size_t resets = 0;
        for (const auto& e : board->Events("command")) resets += e["cmd"] == "sysreset";
        EXPECT_EQ(resets, 1u);
        EXPECT_TRUE(board->Violations().empty()) << board->Violations().front().dump();
    }
}

// A reply without data is no value: the fetch and the UUID read fail, and the
// UUID file stays empty.
TEST_F(OnBoard, EmptyFetchAndUuidRepliesFail) {
    Start({"--fault", "empty:fetch:*", "--fault", "empty:uuid:*"});
    ASSERT_EQ(mgr.LPCSyncProcess(args), 0);
    for (const std::uint32_t inst : {MiscFetchChipIDInst, MiscFetchFbDevVerInst}) {
        LPCMiscFetchCtx fetch;
        LPCMiscFetchCell cell;
        cell.FetchInst = inst;
        fetch.SetFetchCell(cell);
        EXPECT_EQ(mgr.LPCMiscFetch(args, fetch), RspDataLenErr) << inst;
        EXPECT_FALSE(fetch.GetFetchRspData()) << inst;
    }
    args.uuidrbf = InDir("uuid.bin");
    EXPECT_EQ(mgr.LPCReadUUID(args), StorRDIDError);
    EXPECT_EQ(TestSupport::ReadBytes(args.uuidrbf), Bytes());
    EXPECT_EQ(board->Await("fault", 3).size(), 3u);
    EXPECT_TRUE(board->Violations().empty()) << board->Violations().front().dump();
}

// One way of answering a read request amiss (its fault rules, at one
// request), and what the read then returns with the log line that says so.
struct Amiss {
    std::string what;
    std::vector<std::string> rules;
    int ret;
    std::string says;
};

// at: the faulty request as COMMAND:WHEN; asked: the bytes it asks for. A
// reply that accepts with other than it asked fails the read naming both
// lengths; an acknowledgement of a block read without the block's marker is
// a damaged reply, sent again, so the read holds the good bytes.
std::vector<Amiss> AmissReplies(const std::string& at, std::size_t asked, bool block) {
    const std::string lenErr = StrFormat("asked 0x%zx bytes, got ", asked);
    const auto fault = [&](const std::string& kind, const std::string& arg = "") {
        std::vector<std::string> rule{"--fault", kind + ":" + at + (arg.empty() ? "" : ":" + arg)};
        return rule;
    };
    const auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Amiss> cases = {
        {"none", {}, 0, ""},
        {"status 2, 16 bytes", both(fault("rstatus", "2"), fault("cut", "16")), RspDataLenErr, lenErr + "0x10."},
        {"status 2, no data", both(fault("rstatus", "2"), fault("empty")), RspDataLenErr, lenErr + "0x0."},
        {"status 0, 16 bytes", fault("cut", "16"), block ? 0 : RspDataLenErr,
         block ? "LenthID 16 != 0xfa" : lenErr + "0x10."},
        {"status 0, no data", fault("empty"), block ? 0 : RspDataLenErr, block ? "LenthID 0 != 0xfa" : lenErr + "0x0."},
    };
    // Another accepting status is still an answer when it carries the block.
    if (block) cases.push_back({"status 2, a whole block", fault("rstatus", "2"), 0, ""});
    return cases;
}

class ReadOnBoard : public OnBoard {
protected:
    // Runs read on a fresh board for each way, with an earlier read-back file
    // at file: a read that fails leaves it as it was and says why; one that
    // succeeds leaves exactly good.
    void ExpectEach(const std::vector<Amiss>& cases, const std::string& file, const Bytes& good,
                    const std::function<void()>& prepare, const std::function<int()>& read) {
        const std::string earlier(135, 'e');
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Start(c.rules);
            ASSERT_EQ(mgr.LPCSyncProcess(args), 0);
            prepare();
            TestSupport::WriteFile(file, earlier);
            TestSupport::LogCapture logs;
            EXPECT_EQ(read(), c.ret);
            const Bytes left = TestSupport::ReadBytes(file);
            EXPECT_EQ(left, c.ret == 0 ? good : Bytes(earlier.begin(), earlier.end()));
            if (!c.says.empty()) {
                EXPECT_TRUE(logs.Contains(c.says)) << testing::PrintToString(logs.At(Journal::Level::Error));
            }
            EXPECT_EQ(board->Await("fault", c.rules.size() / 2).size(), c.rules.size() / 2);
            EXPECT_TRUE(board->Violations().empty()) << board->Violations().front().dump();
        }
    }
    // Erased flash with a pattern across the first two blocks at offset 0x10000
    // of the AP flash: what a block read of 0x20000 bytes there holds.
    Bytes PrepareFlash() {
        args.memaddr = 0x810000;
        args.memlen = 0x20000;
        args.erasetype = "";
        EXPECT_EQ(mgr.LPCFlashErase(args), 0);
        Bytes data(300);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        args.memaddr = 0x81FF80;
        args.wrdata.assign(data.begin(), data.end());
        EXPECT_EQ(mgr.LPCMemWr(args), 0);
        Bytes good(0x20000, 0xFF);
        std::copy(data.begin(), data.end(), good.begin() + 0xFF80);
        return good;
    }
};

TEST_F(ReadOnBoard, BlockReadHoldsWholeBlocksOrFails) {
    const std::string file = InDir("blocks.bin");
    Bytes good;
    ExpectEach(
        AmissReplies("blockread:2", 0x10000, true), file, good, [&] { good = PrepareFlash(); },
        [&] {
            args.memaddr = 0x810000;
            args.memlen = 0x20000;
            args.flhstep64k = 1;
            args.agbaud = 921600;
            args.memrbf = file;
            return mgr.LPCMemRd(args);
        });
}

TEST_F(ReadOnBoard, ExternalStorageBlockReadHoldsTheAreaOrFails) {
    const std::string file = InDir("ext.bin");
    ExpectEach(
        AmissReplies("blockread:2", 0x10000, true), file, Bytes(0x18000, 0xFF),
        [&] {
            args.ext_stor_name = "EF01";
            args.memaddr = 0x30010000;
            args.memlen = 0x18000;
            args.erasetype = "";
            EXPECT_EQ(mgr.LPCETCEraseEFStor(args), 0);
        },
        [&] {
            args.memrbf = file;
            return mgr.LPCExtStorRead(args);
        });
}

TEST_F(ReadOnBoard, TestWindowReadHoldsWhatItAskedOrFails) {
    InFolder in(dir.Path("")); // the test-window name is relative by design
    // Memory never written reads as zeros; a write up there would make the
    // board's stop hash a 4 GiB region.
    ExpectEach(
        AmissReplies("memread:1", 0x40, false), "2tw_0xff000000_0x40.bin", Bytes(0x40, 0), [] {},
        [&] {
            args.memaddr = 0xFF000000;
            args.memlen = 0x40;
            args.memrbf = "tw";
            return mgr.LPCMemRd(args);
        });
}

} // namespace
} // namespace LoaderCalls::Testing
