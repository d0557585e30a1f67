// The files an operation reads from or writes to outside: a FIFO or device
// named as input is refused at once, and a read-back file that cannot be
// written makes the operation fail, leaving no temporary file behind.
#include <filesystem>
#include <string>

#include "MgrFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/FileSizeLimit.h"
#include "TestSupport/Files.h"
#include "TestSupport/TempDir.h"

namespace LoaderCalls::Testing {
namespace {

using namespace SharedDefs;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

TEST_F(MgrTest, InputThatIsNoRegularFileSendsNothing) {
    TestSupport::TempDir dir;
    args.memaddr = 0x800000;
    for (const std::string& path : {TestSupport::MakeFifo(dir.Path("fifo.bin")), std::string("/dev/zero"), dir.Path()}) {
        args.memwrf = path;
        args.efusebin = path;
        EXPECT_EQ(mgr.LPCMemWr(args), FileNotExistErr) << path;
        EXPECT_EQ(mgr.LPCEFuseBurn(args), FileNotExistErr) << path;
    }
}

// The file-size limit stands in for a full disk: the earlier read-back files
// keep their bytes and no temporary file is left.
TEST_F(MgrTest, ReadBackFileThatCannotBeWrittenFailsTheRead) {
    TestSupport::TempDir dir;
    ExpectRead300(dir.Path("r.bin"), 60);
    args.uuidrbf = dir.Path("uid.bin");
    TestSupport::WriteFile(args.memrbf, std::string(135, 'm'));
    TestSupport::WriteFile(args.uuidrbf, std::string(20, 'u'));
    Expect(LPCFlhUUIDRd, {0x01, 0xE0}, Ack(LPCFlhUUIDRd, Bytes(16, 5)));
    int memRet = 0;
    int uuidRet = 0;
    {
        const TestSupport::FileSizeLimit limit(8);
        memRet = mgr.LPCMemRd(args);
        uuidRet = mgr.LPCReadUUID(args);
    }
    EXPECT_EQ(memRet, FileNotExistErr);
    EXPECT_EQ(uuidRet, FileNotExistErr);
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
    EXPECT_EQ(TestSupport::ReadString(args.memrbf), std::string(135, 'm'));
    EXPECT_EQ(TestSupport::ReadString(args.uuidrbf), std::string(20, 'u'));
}

// A read-back file named like the configuration in use or the agent is
// refused with a parameter error before anything is sent (the port has no script: a write fails
// the test), and the input stays as it was.
TEST_F(MgrTest, ReadBackFileNeverReplacesAnInput) {
    TestSupport::TempDir dir;
    args.cfgfile = dir.Write("config.ini", "[config]\n");
    args.ag_biname = dir.Write("agentboot.bin", "agent");
    args.memaddr = 0x20000;
    args.memlen = 300;
    for (const std::string& input : {args.cfgfile, dir.Path("sub/../agentboot.bin")}) {
        std::filesystem::create_directories(dir.Path("sub"));
        args.memrbf = input;
        args.uuidrbf = input;
        // A wrong argument, as the offline tools answer an output naming an input.
        EXPECT_EQ(mgr.LPCMemRd(args), ParameterError) << input;
        EXPECT_EQ(mgr.LPCReadUUID(args), ParameterError) << input;
    }
    EXPECT_EQ(TestSupport::ReadString(args.cfgfile), "[config]\n");
    EXPECT_EQ(TestSupport::ReadString(args.ag_biname), "agent");
}

} // namespace
} // namespace LoaderCalls::Testing
