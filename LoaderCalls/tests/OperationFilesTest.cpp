// The files an operation reads from or writes to outside: a FIFO or device
// named as input is refused at once, and a read-back file that cannot be
// written makes the operation fail, leaving no temporary file behind; a
// read-back name that is a hard link, a folder or a FIFO, or whose folder
// takes no new file, is refused before anything is sent.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "MgrFixture.h"
#include "LoaderCalls/ReadBackName.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/FileSizeLimit.h"
#include "TestSupport/Files.h"
#include "TestSupport/OtherUser.h"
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

// Names a read would have written through into another file, or never: each
// read is refused before its first frame (the port has no script: a write
// fails the test) and the other file keeps its bytes.
TEST_F(MgrTest, ReadBackNameThatIsNoFileOfItsOwnSendsNothing) {
    TestSupport::TempDir dir;
    const std::string library = dir.Write("libTool.so", std::string(2000, 'L'));
    ASSERT_EQ(::link(library.c_str(), dir.Path("linked.bin").c_str()), 0);
    std::filesystem::create_directory(dir.Path("folder.bin"));
    const struct {
        std::string name;
        std::string says;
    } cases[] = {
        {dir.Path("linked.bin"), std::string("has 2 hard links")},
        {dir.Path("folder.bin"), "is a folder"},
        {TestSupport::MakeFifo(dir.Path("fifo.bin")), "is a FIFO"},
        {dir.Path("gone/rb.bin"), "the folder " + dir.Path("gone") + " does not exist"},
    };
    args.memaddr = 0x20000;
    args.memlen = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        args.memrbf = c.name;
        args.uuidrbf = c.name;
        EXPECT_EQ(mgr.LPCMemRd(args), FileNotExistErr);
        EXPECT_EQ(mgr.LPCReadUUID(args), FileNotExistErr);
        const auto refusal = CheckReadBackFile(c.name, args);
        EXPECT_NE(refusal.why.find(c.says), std::string::npos) << refusal.why;
        EXPECT_EQ(refusal.cause, FileCause::ReadBack);
    }
    EXPECT_EQ(TestSupport::ReadString(library), std::string(2000, 'L'));
    EXPECT_FALSE(CheckReadBackFile(dir.Path("new.bin"), args)) << "a new file in a folder that takes it";
}

// A folder that takes no new file, as an unprivileged user meets it: the
// read-back file is refused before anything is sent, whether a writable
// file (which the atomic writer would rewrite in place) or a hard link of a
// library is there, and both keep their bytes.
TEST_F(MgrTest, ReadBackFolderThatTakesNoNewFileIsRefusedBeforeTheRead) {
    TestSupport::TempDir dir;
    const std::string folder = dir.Path("ro");
    std::filesystem::create_directory(folder);
    const std::string library = dir.Write("libTool.so", std::string(2000, 'L'));
    const std::string earlier = dir.Write("ro/rb.bin", std::string(135, 'm'));
    ASSERT_EQ(::link(library.c_str(), (folder + "/linked.bin").c_str()), 0);
    for (const std::string& file : {library, earlier}) ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    args.memaddr = 0x20000;
    args.memlen = 300;
    const auto status = TestSupport::ExitStatusAsOtherUser([&] {
        int failed = 0;
        for (const char* name : {"rb.bin", "linked.bin", "new.bin"}) {
            args.memrbf = folder + "/" + name;
            args.uuidrbf = args.memrbf;
            failed += mgr.LPCMemRd(args) != FileNotExistErr;
            failed += mgr.LPCReadUUID(args) != FileNotExistErr;
            failed += CheckReadBackFile(args.memrbf, args).why.find("Permission denied") == std::string::npos &&
                      std::string(name) != "linked.bin";
        }
        return failed;
    });
    ::chmod(folder.c_str(), 0755);
    if (!status) GTEST_SKIP() << TestSupport::kNoOtherUser;
    EXPECT_EQ(*status, 0) << "reads not refused as they should be";
    EXPECT_EQ(TestSupport::ReadString(library), std::string(2000, 'L'));
    EXPECT_EQ(TestSupport::ReadString(earlier), std::string(135, 'm'));
    EXPECT_EQ(Names(folder).size(), 2u) << "no temporary file is left";
}

} // namespace
} // namespace LoaderCalls::Testing
