// The image-info file of a package through the command line's pkg2img, with
// the stand-in extractor writing the file as given: an address written with
// a fraction, or a name given twice in one object, is refused with a line
// naming the key, and nothing is drawn: the configured image files, the
// configuration and every other file stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CmdLineProgram.h"
#include "TestSupport/FolderSnapshot.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

const char* const kNoDigest = R"("hash": "0000000000000000000000000000000000000000000000000000000000000000")";

// An image-info text of the bootloader entry given and a system image entry.
// The refusals come before any digest is compared, so a placeholder serves.
std::string InfoWithBootloader(const std::string& entry) {
    return R"({"version": "110", "imageinfo": [)" + entry + R"(, {"addr": 8454144, "file": "sys.bin", "type": "AP", )" +
           kNoDigest + "}]}";
}

TEST_F(CmdLineProgram, AnImageInfoValueThatCannotBeTakenAsWrittenDrawsNothing) {
    WriteDrawPackage();
    // What an earlier draw left on the targets.
    tool.Write("out/bl.bin", "earlier bootloader");
    tool.Write("out/sys.bin", "earlier system");
    const std::string hash = kNoDigest;
    const struct {
        const char* name;
        std::string info;
        const char* says;
    } cases[] = {
        {"an address with a fraction",
         InfoWithBootloader(R"({"addr": 8388608.9e0, "file": "bl.bin", "type": "BL", )" + hash + "}"),
         "key addr: a whole number is needed, got 8388608.9"},
        {"an address given twice",
         InfoWithBootloader(R"({"addr": 8388608, "file": "bl.bin", "type": "BL", "addr": 8392704, )" + hash + "}"),
         "key \"addr\": given twice in one object"},
        {"a carried mode with a fraction",
         R"({"version": "110", "pkgarg": {"pkgmode": 0.5}, "imageinfo": [{"addr": 8388608, "file": "bl.bin", )"
         R"("type": "BL", )" + hash + "}]}",
         "key pkgmode: a whole number is needed, got 0.5"},
        {"a carried mode given twice",
         R"({"version": "110", "pkgarg": {"pkgmode": 1, "pkgmode": 0}, "imageinfo": []})",
         "key \"pkgmode\": given twice in one object"},
        {"the image list given twice",
         R"({"version": "110", "imageinfo": [], "imageinfo": [{"addr": 8388608, "file": "bl.bin", "type": "BL", )" +
             hash + "}]}",
         "key \"imageinfo\": given twice in one object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json pkg = nlohmann::ordered_json::parse(tool.Read("fw.pkg"));
        pkg["info_text"] = c.info;
        tool.Write("fw.pkg", pkg.dump());
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run("pkg2img");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.says << "\n" << r.output;
        // The extractor's output (its image-info file, its call list, the
        // extraction folder) aside, nothing changed.
        auto outputs = RunRecords();
        outputs.insert({"imagedata.json", "fw.pkg.calls"});
        std::vector<std::string> changed =
            TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), outputs);
        std::erase_if(changed, [](const std::string& f) { return f.rfind("pkg_extract_tmp/", 0) == 0; });
        EXPECT_EQ(changed, std::vector<std::string>{});
        EXPECT_EQ(tool.Read("out/bl.bin"), "earlier bootloader");
        EXPECT_EQ(tool.Read("out/sys.bin"), "earlier system");
        EXPECT_EQ(tool.Read("imagedata.json"), c.info) << "the file is not written back";
    }
}

// A sync record that is there but cannot be read is a bad file, named with
// its key and cause, never reported as a missing one.
TEST_F(CmdLineProgram, ABadSyncRecordIsNotReportedAsMissing) {
    WriteDrawPackage();
    const std::string images = R"("imageinfo": [{"addr": 8454144, "file": "sys.bin", "type": "AP", )" +
                               std::string(kNoDigest) + "}]";
    const struct {
        const char* name;
        std::string info;
        const char* says;
    } cases[] = {
        {"a size with a fraction",
         R"({"version": "110", )" + images + R"(, "ExtractSyncRec": {"LastSyncStat": 1, "PackageSize": 5.5}})",
         "key PackageSize: a whole number is needed, got 5.5"},
        {"a time given twice",
         R"({"version": "110", )" + images + R"(, "ExtractSyncRec": {"LastSyncTime": 1, "LastSyncTime": 2}})",
         "key \"LastSyncTime\": given twice in one object"},
        {"a digest that is no digest",
         R"({"version": "110", )" + images + R"(, "ExtractSyncRec": {"PackageHash": "xyz"}})",
         "key PackageHash: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json pkg = nlohmann::ordered_json::parse(tool.Read("fw.pkg"));
        pkg["info_text"] = c.info;
        tool.Write("fw.pkg", pkg.dump());
        const auto r = Run("pkg2img");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.says << "\n" << r.output;
        EXPECT_EQ(r.output.find("file not exist"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("0x00001000"), std::string::npos) << r.output;
    }
}

} // namespace
