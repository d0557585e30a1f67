/*
 * Tests the checks CPkgExtSyncRec makes between its stored record and the package named by the run
 * parameters. The fixture writes a 15-byte package, pins its modification time, and fills the
 * record with the same path, time, size, digest and a good sync status, so each test changes one
 * thing and sees which check fails. ChkPkgSyncRec returns the failing check's code; ChkPkgUpdated
 * reduces that to 1 for changed or unusable and 0 for up to date. DumpSyncRecDict builds the
 * record object the write-back uses.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "BundleTest.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"

using namespace BundleTest;
using BundleWarden::CPkgExtSyncRec;
using namespace SharedDefs;

namespace {

// Sets access and modification time alike; nsec lets a test move the time within one second.
void SetMTime(const std::string& path, int64_t secs, long nsec = 0) {
    const timespec times[2] = {{static_cast<time_t>(secs), nsec}, {static_cast<time_t>(secs), nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A package file and a record that matches it.
class SyncRecFixture : public BundleFixture {
protected:
    static constexpr int64_t kTime = 1700000000;

    SyncRecFixture() {
        pkg = dir.Write("fw.pkg", std::string("package content"));
        SetMTime(pkg, kTime);
        rec.package_path = pkg;
        rec.package_mtime = kTime;
        rec.package_size = 15;
        // The digest of the same 15 bytes written to the package, so the record starts out
        // matching it.
        rec.package_hashv = ShaDigest(Bytes{'p', 'a', 'c', 'k', 'a', 'g', 'e', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'});
        rec.last_sync_stat = 1;
    }

    std::string pkg;
    CPkgExtSyncRec& rec = bw.pkginfo.extract_sync_rec;
};

TEST_F(SyncRecFixture, TheRecordedPackageMatches) {
    TestSupport::LogCapture log;
    EXPECT_EQ(rec.ChkPkgSyncRec(args), 0);
    EXPECT_EQ(rec.ChkPkgUpdated(args), 0);
    EXPECT_TRUE(log.Contains("ChkPkgSyncRec done"));
}

// Time, size and content changed one at a time, each caught by its own check.
TEST_F(SyncRecFixture, EachChangeOfThePackageIsCaught) {
    struct Case {
        const char* name;
        std::string content;
        int64_t mtime;
        long nsec;
        int expected;
        const char* line;
    };
    // The second row shows the time is compared in whole seconds: 0.7 s later still passes. The
    // size row keeps the time, the content row keeps both time and size, so only one check can
    // fail.
    const Case cases[] = {
        {"time", "package content", kTime + 1, 0, FileCheckErr, "mtime value for"},
        {"time within the same second", "package content", kTime, 700000000, 0, "ChkPkgSyncRec done"},
        {"size", "package content!", kTime, 0, ImageSizeErr, "szie value for"},
        {"content", "PACKAGE CONTENT", kTime, 0, InvalidBodyKeyHashError, "hash value for"},
    };
    for (const Case& k : cases) {
        dir.Write("fw.pkg", k.content);
        SetMTime(pkg, k.mtime, k.nsec);
        TestSupport::LogCapture log;
        EXPECT_EQ(rec.ChkPkgSyncRec(args), k.expected) << k.name;
        EXPECT_TRUE(log.Contains(k.line)) << k.name << "\n" << log.Text();
        // Any non-zero result from the sync check counts as updated.
        EXPECT_EQ(rec.ChkPkgUpdated(args), k.expected ? 1 : 0) << k.name;
    }
}

TEST_F(SyncRecFixture, TheTimeIsCheckedBeforeTheFileIsRead) {
    // Other content and size are not reached when the time differs already.
    dir.Write("fw.pkg", std::string("other"));
    SetMTime(pkg, kTime - 5);
    TestSupport::LogCapture log;
    EXPECT_EQ(rec.ChkPkgSyncRec(args), FileCheckErr);
    const auto warnings = log.At(Level::Warning);
    // Exactly two warnings: the two times first, then the mtime failure naming the path.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], kPre + "ChkPkgSyncRec failed, mtime value for " + pkg + " does not match");
    EXPECT_NE(warnings[0].find(" !=  pakcage mtime "), std::string::npos);
}

TEST_F(SyncRecFixture, PathsCompareAsExactText) {
    // A case change, an extra "./" and a trailing space each fail, so paths are not normalised
    // before comparing.
    for (const std::string& recorded : {dir.Path("FW.pkg"), dir.Path(".//fw.pkg"), pkg + " "}) {
        rec.package_path = recorded;
        TestSupport::LogCapture log;
        EXPECT_EQ(rec.ChkPkgSyncRec(args), FileCheckErr) << recorded;
        EXPECT_EQ(log.At(Level::Warning),
                  (std::vector<std::string>{kPre + "ChkPkgSyncRec chk , ExtSyncRec pkg path " + recorded,
                                            kPre + "ChkPkgSyncRec chk failed, New selected pkg path " + pkg +
                                                " not mach"}));
    }
}

TEST_F(SyncRecFixture, MissingPackageUnreadablePackageAndAbsentDigest) {
    // Without a stored digest the check fails with the hash error although the package is
    // unchanged.
    rec.package_hashv.reset();
    EXPECT_EQ(rec.ChkPkgSyncRec(args), InvalidBodyKeyHashError);

    args.arg_pkg_path_val = dir.Path("gone.pkg");
    TestSupport::LogCapture log;
    EXPECT_EQ(rec.ChkPkgSyncRec(args), FileNotExistErr);
    EXPECT_TRUE(log.Contains("ChkPkgSyncRec failed, path: " + dir.Path("gone.pkg") + " does not exist"));

    // A folder with the recorded path and time cannot be read as a package.
    std::filesystem::create_directory(dir.Path("pkgdir"));
    SetMTime(dir.Path("pkgdir"), kTime);
    // Record and arguments both name the folder, and its time is pinned, so path and time pass and
    // only the read fails.
    args.arg_pkg_path_val = rec.package_path = dir.Path("pkgdir");
    EXPECT_EQ(rec.ChkPkgSyncRec(args), FileNotExistErr);
    EXPECT_TRUE(log.Contains("ChkPkgSyncRec chk failed, path: " + dir.Path("pkgdir") + " open except"));
}

TEST_F(SyncRecFixture, OnlyAGoodRecordCanBeUpToDate) {
    // A new record has no good sync status, so it counts as updated and the missing package is
    // never looked at.
    CPkgExtSyncRec fresh(&bw.pkginfo);
    args.arg_pkg_path_val = dir.Path("gone.pkg"); // not looked at
    TestSupport::LogCapture log;
    EXPECT_EQ(fresh.ChkPkgUpdated(args), 1);
    // Status 0 and 2 alike count as updated; only 1, as in the fixture, can be up to date.
    for (int64_t stat : {0, 2}) {
        rec.last_sync_stat = stat;
        EXPECT_EQ(rec.ChkPkgUpdated(args), 1);
    }
    // None of these decisions logs anything.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SyncRecFixture, AFreshObjectDescribesThePackage) {
    // The stamp is taken between two clock reads, so it is bounded on both sides.
    const int64_t before = std::time(nullptr);
    const auto [ret, obj] = rec.DumpSyncRecDict(args);
    ASSERT_EQ(ret, 0);
    std::vector<std::string> keys;
    for (const auto& [k, v] : obj.items()) keys.push_back(k);
    // Keys in the order the write-back places them in the file.
    EXPECT_EQ(keys, (std::vector<std::string>{"LastSyncTime", "LastSyncStat", "PackagePath", "PackageExtDir",
                                              "PackageModTime", "PackageSize", "PackageHash"}));
    EXPECT_GE(obj["LastSyncTime"].get<int64_t>(), before);
    EXPECT_LE(obj["LastSyncTime"].get<int64_t>(), std::time(nullptr));
    EXPECT_EQ(obj["LastSyncStat"], 1);
    EXPECT_EQ(obj["PackagePath"], args.arg_pkg_path_val);
    EXPECT_EQ(obj["PackageExtDir"], args.pkg_extract_dir);
    EXPECT_EQ(obj["PackageModTime"], kTime);
    EXPECT_EQ(obj["PackageSize"], 15);
    // The hex text converts back to the fixture's digest.
    EXPECT_EQ(bw.HashStrToByte(obj["PackageHash"].get<std::string>()), *rec.package_hashv);

    // An empty package still gives a complete object, with size 0.
    dir.Write("fw.pkg", std::string());
    const auto [ret0, empty] = rec.DumpSyncRecDict(args);
    EXPECT_EQ(ret0, 0);
    EXPECT_EQ(empty["PackageSize"], 0);
    EXPECT_EQ(empty["PackageHash"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    args.arg_pkg_path_val = dir.Path("gone.pkg");
    const auto [retMissing, partial] = rec.DumpSyncRecDict(args);
    EXPECT_EQ(retMissing, FileNotExistErr);
    // With the package missing, only the two sync members are filled before the error is returned.
    EXPECT_EQ(partial.size(), 2u);
    EXPECT_TRUE(partial.contains("LastSyncTime") && partial.contains("LastSyncStat"));
}

TEST(SyncRecTime, LocalTimeTextOrEmpty) {
    BundleWarden::CPkgInfo info;
    CPkgExtSyncRec& rec = info.extract_sync_rec;
    rec.last_sync_time = 1700000000;
    const std::string text = rec.GetTimFormatStr();
    // The local time zone is not fixed, so only the shape is checked: 19 characters with '-' at 4
    // and ':' at 13.
    ASSERT_EQ(text.size(), 19u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[13], ':');
    rec.last_sync_time = INT64_MAX; // no local time for that
    EXPECT_EQ(rec.GetTimFormatStr(), "");
    BundleWarden::CBundleWarden bw;
    bw.pkginfo.extract_sync_rec.last_sync_time = INT64_MAX;
    // The controller's GetLastTmFStr gives the same empty text for its own record.
    EXPECT_EQ(bw.GetLastTmFStr(), "");
}

} // namespace
