/*
 * Tests four CBundleWarden loader stages that read the image-info file at args.arg_chk_info_path
 * into bw.pkginfo. kStages pairs each stage's member pointer with the log formats it writes, so
 * one loop can run every stage over the same input through Run, and Fill puts the path into those
 * formats. Flags adds up the four loaded flags, so 0 proves a refused file marked nothing loaded
 * and 4 proves a full load. The cases cover paths that are not regular files, text that is not an
 * image-info object, refusal causes with their byte offsets, entries that stop a stage part way,
 * the tool-version text and the carried arguments.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BundleTest.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Fifo.h"

using namespace BundleTest;
using namespace SharedDefs;
using namespace std::string_literals;

namespace {

using Stage = int (BundleWarden::CBundleWarden::*)(const ParaArgs&);

// name labels failures and picks out the tool-version stage; missing is the warning format for a
// path with no regular file; failed is the format of the exception line; each format holds one %s
// for the path.
struct StageInfo {
    const char* name;
    Stage run;
    const char* missing;
    const char* failed;
};
// AWholePackageLoads runs the stages in this order, so its expected Info lines follow it; the
// carried-argument stage writes lines that begin with PkgCarriedArg, not with its own name.
const StageInfo kStages[] = {
    {"PkgLoadPrimInfo", &BundleWarden::CBundleWarden::PkgLoadPrimInfo, "PkgLoadPrimInfo fail,  %s not exist",
     "PkgLoadPrimInfo except, path %s "},
    {"PkgLoadPrimMVRGOnly", &BundleWarden::CBundleWarden::PkgLoadPrimMVRGOnly,
     "PkgLoadPrimMVRGOnly fail,  %s not exist", "PkgLoadPrimMVRGOnly except, path %s "},
    {"PkgLoadToolVerInfo", &BundleWarden::CBundleWarden::PkgLoadToolVerInfo, "PkgLoadToolVerInfo fail,  %s not exist",
     "PkgLoadToolVerInfo except, path %s "},
    {"PkgLoadCargInfo", &BundleWarden::CBundleWarden::PkgLoadCargInfo, "PkgCarriedArg fail,  %s not exist",
     "PkgCarriedArg except, path %s "},
};

// Only the first %s is replaced, e.g. "PkgLoadPrimInfo except, path %s " with /t/a.json gives
// "PkgLoadPrimInfo except, path /t/a.json ", with the trailing space kept.
std::string Fill(const char* fmt, const std::string& path) {
    std::string s(fmt);
    return s.replace(s.find("%s"), 2, path);
}

class ImageInfoFile : public BundleFixture {
protected:
    // Calls the stage through its member pointer on bw, with the fixture's shared args.
    int Run(const StageInfo& s) { return (bw.*s.run)(args); }
    int Flags() const {
        const auto& i = bw.pkginfo;
        // Each getter is one stage's loaded flag.
        return static_cast<int>(i.GetPrimLoaded() + i.GetPrimMvrLoaded() + i.GetPToolVerLoaded() + i.GetCargLoaded());
    }
    // A reference, so bw.PkgInfoReset shows through it.
    BundleWarden::CPkgInfo& info = bw.pkginfo;
};

// The line names the path and what is there in place of the file.
TEST_F(ImageInfoFile, NoRegularFileAtThePath) {
    // Gives a JSON-looking name to a folder, so the stage meets a directory where it expects a
    // file.
    std::filesystem::create_directory(dir.Path("folder.json"));
    const struct {
        std::string path;
        std::string is;
    } cases[] = {
        {dir.Path("imagedata.json"), "not exist"},
        {dir.Path("folder.json"), "is a folder"},
        {TestSupport::MakeFifo(dir.Path("fifo.json")), "is a FIFO"},
        {"", "not exist"},
    };
    // Every path is run against every stage, and each one must answer FileNotExistErr.
    for (const auto& c : cases) {
        args.arg_chk_info_path = c.path;
        for (const StageInfo& s : kStages) {
            // Captured per stage, so the Warning list holds only that stage's line.
            TestSupport::LogCapture log;
            EXPECT_EQ(Run(s), FileNotExistErr) << s.name << " " << c.path;
            std::string line = Fill(s.missing, c.path);
            // rfind swaps the format's closing "not exist" (9 chars) for the cause, e.g.
            // "...fifo.json not exist" becomes "...fifo.json is a FIFO"; for the empty path the
            // line keeps "not exist".
            line.replace(line.rfind("not exist"), 9, c.is);
            EXPECT_EQ(log.At(Level::Warning), std::vector<std::string>{kPre + line});
        }
    }
    EXPECT_EQ(Flags(), 0);
}

TEST_F(ImageInfoFile, AWholePackageLoads) {
    UseFixture("full.json");
    TestSupport::LogCapture log;
    // Runs the stages in table order on one warden, so later stages see what earlier ones filed.
    for (const StageInfo& s : kStages) EXPECT_EQ(Run(s), 0) << s.name;
    EXPECT_EQ(info.bl_image.GetAddr(), 0x800000);
    EXPECT_EQ(info.bl2_image.GetAddr(), 0x810000); // given as decimal text
    EXPECT_EQ(info.ap_image.GetFileName(), "ap/sys.bin");
    EXPECT_EQ(info.cp_image.GetFileMSize(), 0x100000u);
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 1);
    // Both stages file the data entries: the whole load and the data-only one.
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 4);
    EXPECT_EQ(info.GetPToolVerNumber(), 112);
    EXPECT_EQ(info.GetPToolVerCfgStat(), 1);
    EXPECT_EQ(info.ChkPToolVerOldOrNewFmt(), 1);
    EXPECT_EQ(info.GetCargSyncMode(), 1);
    EXPECT_EQ(info.pkgcarg.GetProdName(), "prod_a");
    EXPECT_EQ(info.GetCargCfgStat(), 1);
    // Each stage set its own flag.
    EXPECT_EQ(Flags(), 4);
    // The data-only stage reports 2 items, and with the 2 the whole load filed, the data count
    // reaches 4.
    EXPECT_EQ(log.At(Level::Info), (std::vector<std::string>{
                                       kPre + "PkgLoadPrimInfo finish",
                                       kPre + "PkgLoadPrimMVRGOnly 2 items finish",
                                       kPre + "PkgLoadToolVerInfo tool version 112",
                                       kPre + "PkgLoadCargInfo finish",
                                   }));
    // An unknown key under pkgarg is logged, but the stage still succeeds.
    EXPECT_TRUE(log.Contains("LoadCarriedArg un parsed key note"));

    // The reset clears the loaded flags, the data-image count and each image's valid flag.
    bw.PkgInfoReset();
    EXPECT_EQ(Flags(), 0);
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 0);
    EXPECT_EQ(info.bl_image.valid, 0);
}

TEST_F(ImageInfoFile, EmptyAndMissingImageLists) {
    // An empty array is a valid list: the data-only stage succeeds with 0 items and sets only its
    // own flag.
    WriteInfo(std::string(R"({"imageinfo": []})"));
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.PkgLoadPrimMVRGOnly(args), 0);
    EXPECT_EQ(info.GetPrimMvrLoaded(), 1);
    EXPECT_EQ(info.GetPrimLoaded(), 0);
    EXPECT_EQ(bw.PkgLoadPrimInfo(args), 0);
    EXPECT_EQ(info.GetPrimLoaded(), 1);
    EXPECT_TRUE(log.Contains("PkgLoadPrimMVRGOnly 0 items finish"));

    // None of these gives imageinfo as an array, so the two image stages refuse, while the
    // tool-version and carried-argument stages, which read other keys, still return 0.
    for (const char* doc : {R"({"version": "7"})", R"({"imageinfo": {}})", R"({"imageinfo": "x"})"}) {
        // A new warden per document, so no flag carries over from an earlier run.
        BundleWarden::CBundleWarden fresh;
        WriteInfo(std::string(doc));
        EXPECT_EQ(fresh.PkgLoadPrimInfo(args), FileCheckErr) << doc;
        EXPECT_EQ(fresh.PkgLoadPrimMVRGOnly(args), FileCheckErr) << doc;
        EXPECT_EQ(fresh.PkgLoadToolVerInfo(args), 0) << doc;
        EXPECT_EQ(fresh.PkgLoadCargInfo(args), 0) << doc;
        EXPECT_EQ(fresh.pkginfo.GetPrimLoaded() + fresh.pkginfo.GetPrimMvrLoaded(), 0);
    }
}

TEST_F(ImageInfoFile, FilesThatAreNotAnImageInfoObject) {
    // The last document uses the s suffix so that the embedded NUL stays in the string, where a
    // plain literal would end at it.
    const std::vector<std::string> docs = {"", "{", "[1, 2]", "\"text\"", "\xEF\xBB\xBF{\"imageinfo\": []}",
                                           "{\"imageinfo\": [], \"v\": \"\xff\"}", "{\"imageinfo\": []} {\"b\": 2}",
                                           "{\"imageinfo\": []}\0{\"b\": 2}"s};
    for (const std::string& doc : docs) {
        WriteInfo(doc);
        for (const StageInfo& s : kStages) {
            TestSupport::LogCapture log;
            // Even the stages that read only version or pkgarg refuse these, because the whole
            // text fails before any key is read.
            EXPECT_EQ(Run(s), FileCheckErr) << s.name << " " << doc;
            EXPECT_TRUE(log.Contains(Fill(s.failed, args.arg_chk_info_path))) << s.name;
            // Only the tool-version stage adds a critical line.
            EXPECT_EQ(log.At(Level::Critical).size(), std::string(s.name) == "PkgLoadToolVerInfo" ? 1u : 0u);
        }
    }
    EXPECT_EQ(Flags(), 0);
}

// A file that cannot be used is refused with a line that names it and the
// cause, besides the stage's own line and code.
TEST_F(ImageInfoFile, AnUnusableFileNamesTheCause) {
    // Changes one field of a single valid BL entry, so that each case tests just that key.
    const auto with = [](const std::string& key, const Json& value) {
        Json entry = Entry("BL", "bl.bin");
        entry[key] = value;
        return Json{{"imageinfo", Json::array({entry})}}.dump();
    };
    // The offset comes from find, 24 here, counting from 0.
    const std::string bad_byte = "{\"imageinfo\": [], \"v\": \"\xff\"}";
    const struct {
        std::string doc;
        std::string cause;
    } cases[] = {
        {"{\"imageinfo\": " + std::string(60000, '[') + std::string(60000, ']') + "}", "nested deeper than 64 levels"},
        {"", "empty"},
        {" \n\t", "empty"},
        {bad_byte, "not UTF-8 at byte " + std::to_string(bad_byte.find('\xff'))},
        {"{\"imageinfo\": []}\0{\"b\": 2}"s, "a NUL byte at byte 17"},
        {"{\"imageinfo\": []} junk", "bytes after the JSON value, from byte 18"},
        {with("addr", "0x800000"), "key addr: a number is needed, got \"0x800000\""},
        {with("addr", 8388608.9), "key addr: a whole number is needed, got 8388608.9"},
        {R"({"imageinfo": [{"type": "BL", "addr": 8388608, "file": "bl.bin", "addr": 8454144}]})",
         "key \"addr\": given twice in one object"},
        {R"({"imageinfo": [], "version": "111", "imageinfo": []})", "key \"imageinfo\": given twice in one object"},
        {with("addr", true), "key addr: a number is needed, got true"},
        {with("addr", "99999999999999999999"), "key addr: out of range"},
        {with("flashsize", "4096"), "key flashsize: a number is needed, got \"4096\""},
        {with("flashsize", 1.5), "key flashsize: a whole number is needed, got 1.5"},
        {with("flashsize", 4294967296LL), "key flashsize: out of range"},
        {with("flashsize", -1), "key flashsize: out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        WriteInfo(c.doc);
        // The result is dropped, so the refusal taken after the stage belongs to this case alone.
        TakeConfigRefusal();
        TestSupport::LogCapture log;
        EXPECT_EQ(bw.PkgLoadPrimInfo(args), FileCheckErr);
        const std::string line =
            "PkgLoadPrimInfo image-info file " + args.arg_chk_info_path + " cannot be used: " + c.cause;
        const auto errors = log.At(Level::Error);
        // Other Error lines may come too, so the test only looks for this one among them and
        // prints them all when it is missing.
        EXPECT_NE(std::find(errors.begin(), errors.end(), kPre + line), errors.end())
            << ::testing::PrintToString(errors);
        // The command's closing line says the same, with what to write.
        const ConfigRefusal refused = TakeConfigRefusal();
        // The refusal text is the logged line without the stage-name prefix, and its code equals
        // the stage's return.
        EXPECT_EQ(refused.text, "image-info file " + args.arg_chk_info_path + " cannot be used: " + c.cause);
        EXPECT_EQ(refused.code, FileCheckErr);
        EXPECT_FALSE(refused.hint.empty());
    }
    // No case left a stage marked loaded.
    EXPECT_EQ(Flags(), 0);
}

TEST_F(ImageInfoFile, AFailingEntryStopsTheStage) {
    UseFixture("third_fails.json");
    // The stage stops at the third entry: the entries before it stay filed (one data, one flex),
    // but the stage is not marked loaded.
    EXPECT_EQ(bw.PkgLoadPrimInfo(args), FileCheckErr);
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 1);
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 1);
    EXPECT_EQ(info.GetPrimLoaded(), 0);
    // The data-only stage never looks at the third entry.
    EXPECT_EQ(bw.PkgLoadPrimMVRGOnly(args), 0);
    // The data-only pass adds its entries to those already filed, so the count goes from 1 to 3.
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 3);

    UseFixture("flex21.json");
    // A reset after each new fixture, so lists and flags from the previous file do not carry over.
    bw.PkgInfoReset();
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.PkgLoadPrimInfo(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("LoadImgPkgFlxItem pkgflx_img_valid_num 20 over range"));
    // The list holds 20 flex entries (indexes 0 to 19); the 21st is refused as over range, and the
    // 20 before it stay.
    EXPECT_EQ(info.get_valid_pkgflx_imgs_num(), 20);
    EXPECT_EQ(info.pkgflx_img_list[19].GetFileName(), "f19.bin");

    UseFixture("path_escape.json");
    bw.PkgInfoReset();
    log.clear();
    EXPECT_EQ(bw.PkgLoadPrimInfo(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgLoadPrimInfo image item except,  "));
    // The refused entry's image is not marked valid.
    EXPECT_EQ(info.ap_image.valid, 0);
    EXPECT_EQ(info.GetPrimLoaded(), 0);

    // A bad hash inside the file ends the stage as a bad file.
    WriteInfo(Json{{"imageinfo", Json::array({Entry("BL", "bl.bin", 0, std::string(63, 'a'))})}});
    log.clear();
    EXPECT_EQ(bw.PkgLoadPrimInfo(args), FileCheckErr);
    // The hash fault shows as the stage's exception line with the path, not as an item line.
    EXPECT_TRUE(log.Contains("PkgLoadPrimInfo except, path " + args.arg_chk_info_path + " "));
}

TEST_F(ImageInfoFile, DataStageNeedsATypeOnEveryEntry) {
    Json noType = Entry("AP");
    noType.erase("type");
    WriteInfo(Json{{"imageinfo", Json::array({Entry("MVRGD", "d0.bin"), Entry("mvrgd", "low.bin"),
                                              Entry("MVRG", "short.bin"), noType, Entry("MVRGD", "d1.bin")})}});
    EXPECT_EQ(bw.PkgLoadPrimMVRGOnly(args), FileCheckErr);
    // Only d0.bin is filed, d1.bin is never reached, and the stage is not marked loaded.
    EXPECT_EQ(info.get_valid_mvrgd_imgs_num(), 1);
    EXPECT_EQ(info.GetPrimMvrLoaded(), 0);
}

TEST_F(ImageInfoFile, ToolVersionMustBeADecimalText) {
    UseFixture("version_number.json");
    TestSupport::LogCapture log;
    // The fixture's version is not a decimal text, so the stage refuses with one Critical line and
    // stores no number, state or flag.
    EXPECT_EQ(bw.PkgLoadToolVerInfo(args), FileCheckErr);
    EXPECT_EQ(log.At(Level::Critical).size(), 1u);
    EXPECT_EQ(log.At(Level::Critical)[0].rfind(kPre + "\n A fatal error occurred: ", 0), 0u);
    EXPECT_EQ(info.GetPToolVerLoaded() + info.GetPToolVerCfgStat() + info.GetPToolVerNumber(), 0);

    // Hex, a trailing letter and null are all refused.
    for (const char* bad : {R"({"version": "0x70"})", R"({"version": "11a"})", R"({"version": null})"}) {
        WriteInfo(std::string(bad));
        EXPECT_EQ(bw.PkgLoadToolVerInfo(args), FileCheckErr) << bad;
    }

    // Surrounding spaces are allowed around the digits.
    WriteInfo(std::string(R"({"version": " 111 "})"));
    EXPECT_EQ(bw.PkgLoadToolVerInfo(args), 0);
    EXPECT_EQ(info.GetPToolVerNumber(), 111);
    EXPECT_EQ(info.GetPToolVerCfgStat(), 1);

    WriteInfo(std::string("{}"));
    log.clear();
    // A missing version still succeeds and marks the stage loaded, but clears the config state.
    EXPECT_EQ(bw.PkgLoadToolVerInfo(args), 0);
    EXPECT_EQ(info.GetPToolVerCfgStat(), 0);
    EXPECT_EQ(info.GetPToolVerNumber(), 111); // kept
    EXPECT_EQ(info.GetPToolVerLoaded(), 1);
    EXPECT_TRUE(log.Contains("PkgLoadToolVerInfo version not exist"));
}

TEST_F(ImageInfoFile, CarriedArguments) {
    WriteInfo(std::string("{}"));
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.PkgLoadCargInfo(args), 0);
    // With no pkgarg the stage falls back to draw mode, with config state 0.
    EXPECT_EQ(info.GetCargSyncMode(), SynIniCfgBinsDrawFromPkg);
    EXPECT_EQ(info.GetCargCfgStat(), 0);
    EXPECT_EQ(info.GetCargLoaded(), 1);
    EXPECT_TRUE(log.Contains("PkgLoadCargInfo not exist, default sync draw mode"));

    // A new warden, so the failures below start from a sync mode of -1 and an empty product name.
    BundleWarden::CBundleWarden other;
    UseFixture("pkgarg_no_mode.json");
    log.clear();
    EXPECT_EQ(other.PkgLoadCargInfo(args), FileCheckErr);
    // A pkgarg without pkgmode is an error even though the finish line is still logged, and
    // nothing is marked loaded or stored.
    EXPECT_EQ(log.At(Level::Error), std::vector<std::string>{kPre + "LoadCarriedArg  pkgmode not exist"});
    EXPECT_EQ(log.At(Level::Info), std::vector<std::string>{kPre + "PkgLoadCargInfo finish"});
    EXPECT_EQ(other.pkginfo.GetCargLoaded() + other.pkginfo.GetCargCfgStat(), 0);
    EXPECT_EQ(other.pkginfo.pkgcarg.GetProdName(), "");

    // Values of the wrong kind are refused whole: nothing is stored.
    const std::vector<std::string> bad = {R"({"pkgarg": {"pkgmode": "1"}})",
                                          R"({"pkgarg": {"pkgmode": 1.5}})",
                                          R"({"pkgarg": {"pkgmode": true}})",
                                          R"({"pkgarg": {"pkgmode": 1, "productname": 7}})",
                                          R"({"pkgarg": [1]})"};
    for (const std::string& doc : bad) {
        WriteInfo(doc);
        log.clear();
        EXPECT_EQ(other.PkgLoadCargInfo(args), FileCheckErr) << doc;
        EXPECT_TRUE(log.Contains("LoadCarriedArg  except,  ")) << doc;
        EXPECT_EQ(other.pkginfo.GetCargSyncMode(), -1) << doc;
        EXPECT_EQ(other.pkginfo.pkgcarg.GetProdName(), "");
    }

    // Unknown keys are ignored.
    WriteInfo(std::string(R"({"pkgarg": {"zz": 1, "pkgmode": 5}})"));
    EXPECT_EQ(other.PkgLoadCargInfo(args), 0);
    EXPECT_EQ(other.pkginfo.GetCargSyncMode(), 5); // any integer is kept
    EXPECT_EQ(other.pkginfo.GetCargCfgStat(), 1);
}

} // namespace
