// Image-info files and records shaped to stall or exhaust the reader: a FIFO
// or device in a file's place, deep nesting, very many members.
#include <ctime>
#include <filesystem>
#include <string>

#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SyncTest.h"
#include "TestSupport/Fifo.h"

using namespace BundleTest;
using namespace SharedDefs;

namespace {

using Stage = int (BundleWarden::CBundleWarden::*)(const ParaArgs&);
const Stage kStages[] = {&BundleWarden::CBundleWarden::PkgLoadPrimInfo,
                         &BundleWarden::CBundleWarden::PkgLoadPrimMVRGOnly,
                         &BundleWarden::CBundleWarden::PkgLoadToolVerInfo,
                         &BundleWarden::CBundleWarden::PkgLoadCargInfo,
                         &BundleWarden::CBundleWarden::PkgLoadExtSyncRec,
                         &BundleWarden::CBundleWarden::DumpExtSyncRec};

// An image-info object whose "deep" member takes the document to depth
// levels of objects and arrays, the top level counted.
std::string Nested(std::size_t depth) {
    const std::size_t inner = depth - 1;
    return R"({"imageinfo": [], "deep": )" + std::string(inner, '[') + std::string(inner, ']') + "}";
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

class HostileInfo : public SyncFixture {
protected:
    HostileInfo() { dir.Write("fw.pkg", std::string("firmware")); }
};

TEST_F(HostileInfo, FifoOrDeviceAsTheImageInfoFileIsRefusedAtOnce) {
    const std::string fifo = TestSupport::MakeFifo(dir.Path("fifo.json"));
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        args.arg_chk_info_path = path;
        for (const Stage stage : kStages) {
            BundleWarden::CBundleWarden fresh;
            const int ret = (fresh.*stage)(args);
            EXPECT_TRUE(ret == FileNotExistErr || ret == FileCheckErr) << path << " " << ret;
        }
    }
}

TEST_F(HostileInfo, NestingIsBoundedForEveryStage) {
    const struct {
        std::size_t depth;
        bool accepted;
    } cases[] = {{64, true}, {65, false}, {100000, false}};
    for (const auto& c : cases) {
        const std::string text = Nested(c.depth);
        for (const Stage stage : kStages) {
            WriteInfo(text);
            BundleWarden::CBundleWarden fresh;
            EXPECT_EQ((fresh.*stage)(args), c.accepted ? 0 : FileCheckErr) << c.depth;
        }
        // A refused document is left as it was; an accepted one keeps its nesting.
        if (c.accepted)
            EXPECT_EQ(ReadJsonInfo()["deep"].dump(), Json::parse(text)["deep"].dump());
        else
            EXPECT_EQ(dir.Read("imagedata.json"), text);
    }
}

// An image-info text with n members at the top and n in the sync record,
// written out directly: building it as a tree would cost the square.
std::string Wide(int n) {
    std::string top = "{";
    std::string rec;
    for (int i = 0; i < n; ++i) {
        top += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        rec += (i ? ", \"r" : "\"r") + std::to_string(i) + "\": " + std::to_string(i);
    }
    return top + R"("version": "112", "imageinfo": [], "ExtractSyncRec": {)" + rec + "}}";
}

// Cost grows with the members, not their square: ten times the members take
// far less than a hundred times the time, whatever the build's speed.
TEST_F(HostileInfo, ManyMembersLoadAndWriteBackInLinearTime) {
    const auto cost = [&](int n) {
        WriteInfo(Wide(n));
        const double start = CpuSeconds();
        for (const Stage stage : kStages) {
            BundleWarden::CBundleWarden fresh;
            EXPECT_EQ((fresh.*stage)(args), 0) << n;
        }
        return CpuSeconds() - start;
    };
    const double small = cost(2000);
    const double large = cost(20000);
    EXPECT_LT(large, 30 * small) << small << " s for 2,000 members, " << large << " s for 20,000";
    const std::string back = dir.Read("imagedata.json");
    EXPECT_EQ(back.rfind("{\n \"m0\": 0,\n", 0), 0u);
    EXPECT_NE(back.find("\n \"m19999\": 19999,\n"), std::string::npos);
}

// Which of two values of one name was meant cannot be told: every stage and
// the write-back refuse the file, name the key, and leave the file as it was.
TEST_F(HostileInfo, ANameGivenTwiceInOneObjectRefusesTheFile) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {R"({"a": 1, "imageinfo": [], "a": 2})", "a"},
        {R"({"imageinfo": [], "x": {"b": 2, "b": 2}})", "b"},
        {R"({"imageinfo": [{"addr": 1, "addr": 2}]})", "addr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const Stage stage : kStages) {
            WriteInfo(std::string(c.text));
            BundleWarden::CBundleWarden fresh;
            TestSupport::LogCapture log;
            EXPECT_NE((fresh.*stage)(args), 0);
            EXPECT_TRUE(log.Contains(std::string("key \"") + c.key + "\": given twice in one object"))
                << log.Text();
            EXPECT_EQ(dir.Read("imagedata.json"), c.text);
        }
    }
    // The same names in different objects are no repetition.
    WriteInfo(std::string(R"({"a": {"b": 1}, "imageinfo": [], "c": {"b": 2}})"));
    EXPECT_EQ(bw.DumpExtSyncRec(args), 0);
    EXPECT_EQ(ReadJsonInfo()["c"], Json({{"b", 2}}));
}

// The record beside a copied target is written only into a regular file; the
// copy itself goes ahead, and the record's failure is the answer, noted with
// the record's path.
TEST_F(HostileInfo, RecordFileThatIsNoRegularFile) {
    const std::string src = dir.Write("pkg_extract_tmp/a.bin", "A");
    TestSupport::MakeFifo(dir.Path("fifo/.img.sync.tmp"));
    std::filesystem::create_directories(dir.Path("dev"));
    std::filesystem::create_symlink("/dev/zero", dir.Path("dev/.img.sync.tmp"));
    for (const char* folder : {"fifo", "dev"}) {
        TestSupport::LogCapture log;
        bw.PkgTgtSyncRecFileReset();
        const std::string target = dir.Path(std::string(folder) + "/a.bin");
        EXPECT_EQ(bw.PkgSyncOneBin(args, src, target), FileCheckErr) << folder;
        EXPECT_NE(SharedDefs::TakeConfigRefusal().text.find(dir.Path(std::string(folder) + "/.img.sync.tmp")),
                  std::string::npos)
            << folder;
        EXPECT_EQ(dir.Read(std::string(folder) + "/a.bin"), "A");
        EXPECT_TRUE(log.Contains("PkgTgtSyncRecFileStart except, sync_rec_file ")) << folder;
    }
}

} // namespace
