/*
 * Tests FrameStore's two frames. The local frame, loaded by LoadPrMgrProc, is fixed by its first
 * success and retried only after a failure. The package frame, loaded by LdMVRPrMgrProc, reloads
 * when the path text, size or digest changes. It logs that decision as "loadstat, path chg, digest
 * chg", where path chg is 1 for a new path or size. Each caller gets its own copy, so a reload
 * never alters one handed out. Fixtures write JSON product files into a temporary tool folder, and
 * captured log lines tell a reload from a reuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ProductDeck/FrameStore.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;

namespace {

// Names in product_dict's iteration order; a null frame gives an empty list.
std::vector<std::string> Names(const std::shared_ptr<const ProductDeckClass>& frame) {
    std::vector<std::string> out;
    if (frame)
        for (const auto& kv : frame->product_dict) out.push_back(kv.first);
    return out;
}

class FrameStoreTest : public ::testing::Test {
public:
    TempDir tmp;
    // Members initialise in declaration order, so tmp exists before tool points at it and before
    // ini is written into it.
    ToolDirScope tool{tmp.Path()};
    FrameStore store;
    std::string ini = tmp.Write("base.ini", "[config]\n");

    // A product manager file whose products all name the one base ini file.
    std::string Doc(std::initializer_list<const char*> names) const {
        std::string sets;
        for (const char* n : names) {
            // Entries are comma-joined. Each carries specific_info and both base keys, and both
            // keys name base.ini relative to the tool folder.
            sets += std::string(sets.empty() ? "" : ",") + "{\"prod_name\": \"" + n +
                    "\", \"specific_info\": {}, \"base_uart_config_file\": \"base.ini\", "
                    "\"base_usb_config_file\": \"base.ini\"}";
        }
        return "{\"product_sets\": [" + sets + "]}";
    }
    std::string WriteDoc(const std::string& rel, std::initializer_list<const char*> names) const {
        return tmp.Write(rel, Doc(names));
    }
    int LoadPkg(SharedDefs::ParaArgs& args, const std::string& path) {
        args.mvr_prmgrcfg_path = path;
        return store.LdMVRPrMgrProc(args);
    }
};

// After the first successful LoadPrMgrProc, a later call with another path still gets that first
// frame. This holds even after the first file was rewritten, and the later call writes only one
// debug line.
TEST_F(FrameStoreTest, LocalFrameLoadsOncePerProcess) {
    const std::string a = WriteDoc("a.json", {"A"});
    const std::string b = WriteDoc("b.json", {"B"});
    SharedDefs::ParaArgs args;
    args.prmgrcfg_path = a;
    {
        LogCapture cap;
        ASSERT_EQ(store.LoadPrMgrProc(args), 0);
        EXPECT_TRUE(cap.Has(Journal::Level::Info, "LoadPrMgrProc init loaded " + a));
    }
    EXPECT_EQ(args.prmgrcfg_path_para, a) << "names the file of the last load";
    EXPECT_EQ(Names(args.tProductDeck), std::vector<std::string>{"A"});
    EXPECT_EQ(args.tProductDeck->GetLoadStat(), 1);
    EXPECT_EQ(args.tProductDeck->GetPrMgrCfgFile(), a);
    // The recorded digest is the one GetCmnFileCfgDigest gives for the loaded file.
    EXPECT_EQ(args.tProductDeck->GetPrMgrCfgDigest(), GetCmnFileCfgDigest(a));

    WriteDoc("a.json", {"Z"});
    SharedDefs::ParaArgs again;
    again.prmgrcfg_path = b;
    LogCapture cap;
    ASSERT_EQ(store.LoadPrMgrProc(again), 0);
    EXPECT_EQ(Names(again.tProductDeck), std::vector<std::string>{"A"}) << "the first load holds";
    // A single log line shows that the second call loaded nothing.
    ASSERT_EQ(cap.lines().size(), 1u) << cap.Text();
    EXPECT_TRUE(cap.Has(Journal::Level::Debug, "LoadPrMgrProc prev loaded"));
    EXPECT_NE(again.tProductDeck.get(), args.tProductDeck.get()) << "each caller gets its own copy";
}

// A failed local load hands out no frame and leaves the store at LoadStat 0. Once the file exists,
// the same call loads it.
TEST_F(FrameStoreTest, LocalFrameFailedLoadIsRetried) {
    SharedDefs::ParaArgs args;
    args.prmgrcfg_path = tmp.Path("PRMgrCfg.json");
    {
        LogCapture cap;
        EXPECT_EQ(store.LoadPrMgrProc(args), SharedDefs::FileNotExistErr);
        EXPECT_TRUE(cap.Has(Journal::Level::Error, "LoadPrMgrProc ret,  4096 "));
    }
    EXPECT_EQ(args.tProductDeck, nullptr);
    EXPECT_EQ(store.LocalFrameCopy()->GetLoadStat(), 0);

    WriteDoc("PRMgrCfg.json", {"A"});
    ASSERT_EQ(store.LoadPrMgrProc(args), 0);
    EXPECT_EQ(Names(args.tProductDeck), std::vector<std::string>{"A"});
}

// Describes one reload case. decision is the expected tail of the "update start" info line, and
// products are the names in the caller's frame afterwards.
struct ReloadCase {
    const char* what;
    std::function<std::string(FrameStoreTest&, const std::string&)> change; // returns the path to pass
    const char* decision; // nullptr: the frame is reused
    std::vector<std::string> products;
};

class PackageFrameTest : public FrameStoreTest {
protected:
    std::string pkg;
    SharedDefs::ParaArgs args;
    // Loads pkg once. With nothing loaded yet, the log shows loadstat 0 with both changes set.
    void SetUp() override {
        pkg = WriteDoc("pkg/PRMgrCfg.json", {"A"});
        LogCapture cap;
        ASSERT_EQ(LoadPkg(args, pkg), 0);
        ASSERT_TRUE(cap.Has("LdMVRPrMgrProc update start, loadstat 0, path chg 1, digest chg 1")) << cap.Text();
        ASSERT_TRUE(cap.Has("LdMVRPrMgrProc init loaded " + pkg));
    }
};

TEST_F(PackageFrameTest, ReloadsOnlyWhenPathSizeOrDigestChange) {
    // Traced cases: "pkg/PRMgrCfg.json" differs as text from the recorded absolute path, giving
    // path chg 1 with digest chg 0. {"A","B"} makes the file longer, so both change. {"C"} has the
    // same length as {"A"}, so only the digest tells them apart.
    const ReloadCase cases[] = {
        {"same path, unchanged", [](auto&, auto& p) { return p; }, nullptr, {"A"}},
        {"relative path",
         [](FrameStoreTest& t, const std::string&) {
             // The relative path resolves from the temporary folder. The working directory is
             // restored right after the load.
             std::filesystem::current_path(t.tmp.Path());
             return std::string("pkg/PRMgrCfg.json");
         },
         "loadstat 1, path chg 1, digest chg 0", {"A"}},
        {"size changed", [](FrameStoreTest& t, auto& p) { t.WriteDoc("pkg/PRMgrCfg.json", {"A", "B"}); return p; },
         "loadstat 1, path chg 1, digest chg 1", {"A", "B"}},
        {"same size, new content", [](FrameStoreTest& t, auto& p) { t.WriteDoc("pkg/PRMgrCfg.json", {"C"}); return p; },
         "loadstat 1, path chg 0, digest chg 1", {"C"}},
    };
    const auto cwd = std::filesystem::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without its base ini a reload fails, so a reused frame shows as 0.
        const std::string path = c.change(*this, pkg);
        if (!c.decision) std::filesystem::remove(ini);
        LogCapture cap;
        EXPECT_EQ(LoadPkg(args, path), 0);
        std::filesystem::current_path(cwd);
        if (c.decision) {
            EXPECT_TRUE(cap.Has(Journal::Level::Info, std::string("LdMVRPrMgrProc update start, ") + c.decision))
                << cap.Text();
            EXPECT_TRUE(cap.Has("LdMVRPrMgrProc init loaded " + path));
        } else {
            ASSERT_EQ(cap.lines().size(), 1u) << cap.Text();
            EXPECT_TRUE(cap.Has(Journal::Level::Debug, "LdMVRPrMgrProc prev loaded"));
            // Puts base.ini back after the reuse case removed it.
            tmp.Write("base.ini", "[config]\n");
        }
        EXPECT_EQ(Names(args.tMVRPRFrm), c.products);
        EXPECT_EQ(args.tMVRPRFrm->GetLoadStat(), 1);
        EXPECT_EQ(args.tMVRPRFrm->GetPrMgrCfgFile(), pkg) << "recorded in absolute form";
        // The recorded size follows the file that was actually loaded.
        EXPECT_EQ(args.tMVRPRFrm->prmgrcfg_size, static_cast<std::int64_t>(std::filesystem::file_size(pkg)));
        WriteDoc("pkg/PRMgrCfg.json", {"A"});
        // Rewriting {"A"} returns the store to the A frame wherever a case changed it, so every
        // case starts from the same frame.
        store.LdMVRPrMgrProc(args); // back to the starting frame
    }
}

// When the file vanishes, the change is logged and the caller gets an empty, unloaded frame with
// return 0. The store keeps its loaded A frame.
TEST_F(PackageFrameTest, MissingFileHandsOutAnEmptyFrameAndKeepsTheLoadedOne) {
    std::filesystem::remove(pkg);
    LogCapture cap;
    EXPECT_EQ(LoadPkg(args, pkg), 0);
    EXPECT_TRUE(cap.Has("LdMVRPrMgrProc update start, loadstat 1, path chg 1, digest chg 1")) << cap.Text();
    EXPECT_TRUE(cap.Has("LdMVRPrMgrProc " + pkg + " not exist"));
    EXPECT_TRUE(Names(args.tMVRPRFrm).empty());
    EXPECT_EQ(args.tMVRPRFrm->GetLoadStat(), 0);
    auto held = store.PackageFrameCopy();
    EXPECT_EQ(Names(held), std::vector<std::string>{"A"});
    EXPECT_EQ(held->GetLoadStat(), 1);
}

// An unparseable file returns FileCheckErr and leaves the caller's pointer untouched. It also
// clears the store's frame to LoadStat 0 with no digest. The next load of the same, mended path
// therefore sees loadstat 0 and reloads.
TEST_F(PackageFrameTest, FailedReloadKeepsCallerCopyAndForcesTheNextLoad) {
    auto before = args.tMVRPRFrm;
    tmp.Write("pkg/PRMgrCfg.json", "{\"product_sets\": [");
    {
        LogCapture cap;
        EXPECT_EQ(LoadPkg(args, pkg), SharedDefs::FileCheckErr);
        EXPECT_TRUE(cap.Has(Journal::Level::Error, "LdMVRPrMgrProc ret,  4097 "));
    }
    EXPECT_EQ(args.tMVRPRFrm, before);
    auto held = store.PackageFrameCopy();
    EXPECT_EQ(held->GetLoadStat(), 0);
    EXPECT_TRUE(held->GetPrMgrCfgDigest().empty());

    WriteDoc("pkg/PRMgrCfg.json", {"A"});
    LogCapture cap;
    EXPECT_EQ(LoadPkg(args, pkg), 0);
    EXPECT_TRUE(cap.Has("loadstat 0, path chg 1, digest chg 1")) << cap.Text();
    EXPECT_NE(args.tMVRPRFrm, before);
}

// A reload gives the store a new frame. The copy taken earlier keeps its own product objects, base
// paths included.
TEST_F(PackageFrameTest, CopyTakenBeforeAReloadKeepsItsProducts) {
    auto old = args.tMVRPRFrm;
    auto oldProduct = old->GetSelProd("A");
    WriteDoc("pkg/PRMgrCfg.json", {"X", "Y"});
    ASSERT_EQ(LoadPkg(args, pkg), 0);
    EXPECT_EQ(Names(args.tMVRPRFrm), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(Names(old), std::vector<std::string>{"A"});
    EXPECT_EQ(old->GetSelProd("A"), oldProduct);
    EXPECT_EQ(oldProduct->GetBaseUartCfgPath(), ini);
}

// An empty path and a folder both count as not existing. Nothing was loaded, so loadstat is 0 and
// digest chg is 0. The caller still gets a non-null empty frame.
TEST_F(FrameStoreTest, PackagePathEmptyOrFolder) {
    for (const std::string& path : {std::string(), tmp.Path()}) {
        SCOPED_TRACE(path);
        SharedDefs::ParaArgs args;
        LogCapture cap;
        EXPECT_EQ(LoadPkg(args, path), 0);
        EXPECT_TRUE(cap.Has("LdMVRPrMgrProc update start, loadstat 0, path chg 1, digest chg 0")) << cap.Text();
        EXPECT_TRUE(cap.Has("LdMVRPrMgrProc " + path + " not exist"));
        ASSERT_NE(args.tMVRPRFrm, nullptr);
        EXPECT_TRUE(Names(args.tMVRPRFrm).empty());
        EXPECT_EQ(args.tMVRPRFrm->GetLoadStat(), 0);
    }
}

} // namespace
