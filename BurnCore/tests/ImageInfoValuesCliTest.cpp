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

} // namespace
