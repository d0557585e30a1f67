// The sync record beside the package's copies is the one trace of where a
// target came from: a run that cannot write it fails, its closing line
// naming the record and why, and leaves the extraction's own record
// unwritten, so that the next run, the cause gone, copies again and writes
// both.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class PackageSyncRecordCli : public CmdLineProgram {};

TEST_F(PackageSyncRecordCli, ARecordThatCannotBeWrittenFailsTheRunAndTheNextRunWritesIt) {
    const std::string record = File("out/.img.sync.tmp");
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string cause; // what the closing line says of the record
    } cases[] = {
        {"a folder", [&] { fs::create_directories(record); }, record + " is a folder"},
        {"a FIFO", [&] { TestSupport::MakeFifo(record); }, record + " is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDrawPackage();
        fs::remove_all(File("out"));
        fs::remove(File("imagedata.json"));
        c.plant();
        const auto failed = Run("pkg2img");
        EXPECT_EQ(failed.status, 1) << failed.output;
        const std::string closing = LastLine(failed.output);
        EXPECT_NE(closing.find("command line finished, ret=0x00001001 (the package's copies cannot write their sync "
                               "record: " + c.cause + "); remove what stands in the record's place"),
                  std::string::npos)
            << failed.output;
        EXPECT_EQ(tool.Read("imagedata.json").find("ExtractSyncRec"), std::string::npos);

        fs::remove(record);
        const auto mended = Run("pkg2img");
        EXPECT_EQ(mended.status, 0) << mended.output;
        EXPECT_EQ(mended.output.find("not needed"), std::string::npos) << mended.output;
        const std::string lines = fs::is_regular_file(record) ? tool.Read("out/.img.sync.tmp") : "";
        for (const char* target : {"out/bl.bin", "out/sys.bin", "out/cp.bin"})
            EXPECT_NE(lines.find(std::string("SYNC TGT: ") + File(target) + "\r\n"), std::string::npos)
                << target << "\n" << lines;
        EXPECT_EQ(tool.Read("out/sys.bin"), "system bytes");
        EXPECT_NE(tool.Read("imagedata.json").find("ExtractSyncRec"), std::string::npos);
    }
}

} // namespace
