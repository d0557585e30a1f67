/*
 * Tests how CBundleWarden reads and writes the extraction sync record kept in the image-info file.
 * PkgLoadExtSyncRec parses the "ExtractSyncRec" object member by member into
 * bw.pkginfo.extract_sync_rec, reached through the rec alias, and sets its loaded and configured
 * flags. DumpExtSyncRec describes the package on disk and writes a fresh record back into the same
 * file, keeping the other members and their order. The write-back tests check that each failure
 * shown, an interrupted write included, leaves the file byte for byte as it was and nothing extra
 * in its folder.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "BundleTest.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/FileSizeLimit.h"

using namespace BundleTest;
using namespace SharedDefs;

namespace {

// Counts the entries of a folder without recursing, to tell whether a write left anything beside
// the file.
std::size_t Entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

class ExtSyncRecFile : public BundleFixture {
protected:
    // A reference into the fixture's own controller, so rec shows what each load under test
    // changed.
    BundleWarden::CPkgExtSyncRec& rec = bw.pkginfo.extract_sync_rec;
};

TEST_F(ExtSyncRecFile, LoadingTheRecord) {
    TestSupport::LogCapture log;
    // No image-info file has been written yet: FileCheckErr, the path in the log, and the record
    // not marked loaded.
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgLoadExtSyncRec chk info file " + args.arg_chk_info_path + " not exist"));
    EXPECT_EQ(rec.GetLoaded(), 0);

    UseFixture("full.json");
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), 0);
    EXPECT_EQ(rec.GetLoaded(), 1);
    EXPECT_EQ(rec.GetCfgStat(), 1);
    EXPECT_EQ(rec.last_sync_time, 1700000000);
    EXPECT_EQ(rec.last_sync_stat, 1);
    EXPECT_EQ(rec.package_path, "/pkg/fw.pkg");
    EXPECT_EQ(bw.pkginfo.GetExtSyncRecImgDir(), "/pkg/pkg_extract_tmp");
    EXPECT_EQ(rec.package_mtime, 1699999999);
    EXPECT_EQ(rec.package_size, 123);
    // The package digest is held as raw bytes, 32 of them.
    EXPECT_EQ(rec.package_hashv, Bytes(32, 0xab));
    // A load also fills the check result with the file's path and the last sync time as text.
    EXPECT_EQ(bw.pkg_chkresult.chk_info_path, args.arg_chk_info_path);
    EXPECT_EQ(bw.pkg_chkresult.chk_last_sync_timestr, rec.GetTimFormatStr());
    EXPECT_FALSE(bw.pkg_chkresult.chk_last_sync_timestr.empty());
}

TEST_F(ExtSyncRecFile, MembersThatAreAbsentOrOfAnotherKind) {
    // Without the object: loaded, nothing else changes.
    rec.package_path = "kept";
    WriteInfo(std::string(R"({"imageinfo": []})"));
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), 0);
    EXPECT_EQ(rec.GetLoaded(), 1);
    // CfgStat 0 marks that the object was absent, while the value "kept" set beforehand survives.
    EXPECT_EQ(rec.GetCfgStat(), 0);

    // An empty object: the two stamps become 0, the rest is kept.
    rec.last_sync_time = rec.last_sync_stat = 9;
    WriteInfo(std::string(R"({"ExtractSyncRec": {}})"));
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), 0);
    EXPECT_EQ(rec.GetCfgStat(), 1);
    // The sum is 0 only if both stamps, each set to 9 just above, were reset.
    EXPECT_EQ(rec.last_sync_time + rec.last_sync_stat, 0);
    EXPECT_EQ(rec.package_path, "kept");

    // A numeric text is accepted for LastSyncStat: "1" is read as 1.
    WriteInfo(std::string(R"({"ExtractSyncRec": {"LastSyncTime": 12, "LastSyncStat": "1"}})"));
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), 0);
    EXPECT_EQ(rec.last_sync_time, 12);
    EXPECT_EQ(rec.last_sync_stat, 1);
    // Whole seconds: a fraction is not dropped but refused, naming the key.
    {
        WriteInfo(std::string(R"({"ExtractSyncRec": {"LastSyncTime": 12.9}})"));
        TestSupport::LogCapture log;
        EXPECT_EQ(bw.PkgLoadExtSyncRec(args), FileCheckErr) << "the file is there: bad, not missing";
        EXPECT_TRUE(log.Contains("key LastSyncTime: a whole number is needed, got 12.9")) << log.Text();
        // The refused member leaves the value from the previous load, 12, in place.
        EXPECT_EQ(rec.last_sync_time, 12);
    }

    // A separate controller, so the flags it reports come only from these two refusals.
    BundleWarden::CBundleWarden other;
    // An array or a text in place of the object is an item error rather than an absent record.
    for (const char* doc : {R"({"ExtractSyncRec": [1]})", R"({"ExtractSyncRec": "x"})"}) {
        WriteInfo(std::string(doc));
        TestSupport::LogCapture log;
        EXPECT_EQ(other.PkgLoadExtSyncRec(args), FileCheckErr) << doc;
        EXPECT_TRUE(log.Contains("PkgLoadExtSyncRec item error,  ")) << doc;
    }
    // Neither refusal sets the loaded or the configured flag.
    EXPECT_EQ(other.pkginfo.GetExtSyncRecLoaded() + other.pkginfo.GetExtSyncRecCfgStat(), 0);
}

TEST_F(ExtSyncRecFile, AFailingMemberEndsTheReadWithTheEarlierOnesTaken) {
    // The members are listed out of order on purpose: the reader's own order, not the document's,
    // decides what is stored before the bad hash; time, path, folder and size are, the mod time is
    // not.
    Json doc = {{"ExtractSyncRec",
                 {{"PackageModTime", 77}, {"PackageHash", std::string(63, 'a')}, {"PackageSize", 5},
                  {"LastSyncStat", 1}, {"PackagePath", "/p"}, {"LastSyncTime", 3}, {"PackageExtDir", "/e"}}}};
    WriteInfo(doc);
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), FileCheckErr);
    // The 63-character hash fails the length check inside the loader, which logs it as "item
    // except" with the file's path.
    EXPECT_TRUE(log.Contains("Input hash str len 63 not match 64"));
    EXPECT_TRUE(log.Contains("PkgLoadExtSyncRec item except,  " + args.arg_chk_info_path + " "));
    EXPECT_EQ(rec.last_sync_time, 3);
    EXPECT_EQ(rec.package_path, "/p");
    EXPECT_EQ(rec.pkg_extdir, "/e");
    EXPECT_EQ(rec.package_size, 5);
    EXPECT_EQ(rec.package_mtime, 0); // after the hash: not taken
    // A failing member leaves both flags clear, though earlier members were already stored.
    EXPECT_EQ(rec.GetLoaded() + rec.GetCfgStat(), 0);

    // Wrong kinds for a path, a size and a time, and text that is not JSON, each refuse the file.
    for (const char* bad : {R"({"ExtractSyncRec": {"PackagePath": 5}})", R"({"ExtractSyncRec": {"PackageSize": "x"}})",
                            R"({"ExtractSyncRec": {"LastSyncTime": true}})", "not json"}) {
        WriteInfo(std::string(bad));
        EXPECT_EQ(bw.PkgLoadExtSyncRec(args), FileCheckErr) << bad;
    }
    EXPECT_EQ(rec.GetLoaded(), 0);
}

// A package run carried through: the record is written back and read again.
class WriteBack : public ExtSyncRecFile {
protected:
    // The package is 8 bytes, which the rewritten record reports as PackageSize.
    WriteBack() { dir.Write("fw.pkg", std::string("firmware")); }
};

TEST_F(WriteBack, TheFileIsRewrittenInItsLayout) {
    // The document mixes a non-ASCII name with escapes and a control character, an empty object
    // and a mixed array, to check each is written back in the same spelling; the old record's
    // "old" member is replaced, not merged.
    WriteInfo(std::string("{\"version\":\"112\",\"ExtractSyncRec\":{\"old\":1},\"pkgarg\":{\"productname\":"
                          "\"\xe4\xba\xa7\xe5\x93\x81 \\\"q\\\" \\u0001\",\"pkgmode\":0},\"imageinfo\":[],"
                          "\"empty\":{},\"n\":[1,2.5,-3,null,true]}"));
    ASSERT_EQ(bw.DumpExtSyncRec(args), 0);
    // Writing back loads the primary info first, which sets its loaded flag.
    EXPECT_EQ(bw.pkginfo.GetPrimLoaded(), 1);
    EXPECT_EQ(rec.GetLoaded(), 0); // the record in memory is not changed

    const std::string written = dir.Read("imagedata.json");
    const Json back = Json::parse(written);
    // The sync time and the mod time vary by run, so they are read from the output and spliced
    // into the expected text.
    const int64_t stamp = back["ExtractSyncRec"]["LastSyncTime"].get<int64_t>();
    // One-space indentation with each array element on its own line, and the record kept at its
    // place after "version".
    const std::string expected =
        "{\n"
        " \"version\": \"112\",\n"
        " \"ExtractSyncRec\": {\n"
        "  \"LastSyncTime\": " + std::to_string(stamp) + ",\n"
        "  \"LastSyncStat\": 1,\n"
        "  \"PackagePath\": \"" + args.arg_pkg_path_val + "\",\n"
        "  \"PackageExtDir\": \"" + args.pkg_extract_dir + "\",\n"
        "  \"PackageModTime\": " + std::to_string(back["ExtractSyncRec"]["PackageModTime"].get<int64_t>()) + ",\n"
        "  \"PackageSize\": 8,\n"
        "  \"PackageHash\": \"c3bf47ea1f4a4a605470313cacb3a44f4a461f68c6faeab07e737610cb5ac835\"\n"
        " },\n"
        " \"pkgarg\": {\n"
        "  \"productname\": \"\xe4\xba\xa7\xe5\x93\x81 \\\"q\\\" \\u0001\",\n"
        "  \"pkgmode\": 0\n"
        " },\n"
        " \"imageinfo\": [],\n"
        " \"empty\": {},\n"
        " \"n\": [\n"
        "  1,\n"
        "  2.5,\n"
        "  -3,\n"
        "  null,\n"
        "  true\n"
        " ]\n"
        "}";
    EXPECT_EQ(written, expected);

    // Read back: a good record that matches the package.
    EXPECT_EQ(bw.PkgLoadExtSyncRec(args), 0);
    EXPECT_EQ(rec.last_sync_stat, 1);
    // The package has not changed since the write, so ChkPkgUpdated reports 0.
    EXPECT_EQ(rec.ChkPkgUpdated(args), 0);
}

TEST_F(WriteBack, ANewRecordGoesLast) {
    WriteInfo(std::string(R"({"imageinfo": [], "version": "1"})"));
    ASSERT_EQ(bw.DumpExtSyncRec(args), 0);
    std::vector<std::string> keys;
    const Json doc = Json::parse(dir.Read("imagedata.json"));
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    // A file without a record gets it appended after its existing members, whose order is kept.
    EXPECT_EQ(keys, (std::vector<std::string>{"imageinfo", "version", "ExtractSyncRec"}));
}

TEST_F(WriteBack, FailuresLeaveTheFileAsItWas) {
    const std::string original = "{\"imageinfo\": [], \"x\": \"\xc3\xa9\"}";
    WriteInfo(original);

    // A missing package fails with FileNotExistErr before anything is written.
    args.arg_pkg_path_val = dir.Path("gone.pkg");
    EXPECT_EQ(bw.DumpExtSyncRec(args), FileNotExistErr);
    EXPECT_EQ(dir.Read("imagedata.json"), original);
    args.arg_pkg_path_val = dir.Path("fw.pkg");

    // Text the reader cannot take whole, a document with anything after it
    // included: a write-back would lose what it did not read.
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL bytes, which a plain char pointer literal would cut off.
    for (const std::string& bad : {"not json"s, "{\"imageinfo\": []}\0{\"b\": 2}"s, "{\"imageinfo\": []} {\"b\": 2}"s,
                                   "{\"imageinfo\": []}\0"s}) {
        WriteInfo(bad);
        TestSupport::LogCapture log;
        EXPECT_EQ(bw.DumpExtSyncRec(args), FileCheckErr) << bad;
        EXPECT_TRUE(log.Contains("DumpExtSyncRec except,  " + args.arg_chk_info_path + " ")) << bad;
        // Each refused text is still there unchanged.
        EXPECT_EQ(dir.Read("imagedata.json"), bad);
    }

    // With the file removed, the write-back refuses, does not create it, and leaves the primary
    // info unloaded.
    std::filesystem::remove(args.arg_chk_info_path);
    EXPECT_EQ(bw.DumpExtSyncRec(args), FileCheckErr);
    EXPECT_FALSE(std::filesystem::exists(args.arg_chk_info_path)); // not created
    EXPECT_EQ(bw.pkginfo.GetPrimLoaded(), 0);
}

// The write stops part way (the file-size limit stands in for a full disk or
// a crash): the original stays whole and nothing is left beside it.
TEST_F(WriteBack, AnInterruptedWriteLeavesTheOriginalIntact) {
    // The padding brings the original close to the limit while the new content lies above it.
    const std::string original = "{\"imageinfo\": [], \"pad\": \"" + std::string(64, 'p') + "\"}";
    WriteInfo(original);
    // Counted before the write, so a leftover temporary file would show as an extra entry.
    const std::size_t before = Entries(dir.Path());

    int ret = 0;
    {
        // The limit is scoped to the call, so the reads and the entry count below run without it.
        const TestSupport::FileSizeLimit limit(100); // less than the new content
        ret = bw.DumpExtSyncRec(args);
    }

    EXPECT_EQ(ret, FileCheckErr);
    EXPECT_EQ(dir.Read("imagedata.json"), original);
    EXPECT_EQ(Entries(dir.Path()), before);
    EXPECT_EQ(bw.pkginfo.GetPrimLoaded(), 0);
}

} // namespace
