// A folder's entries answer for a lookup of each name only where they can:
// a link asks for a lookup, and a folder whose listing might not match a
// lookup is not listed at all (each name is then looked up).
#include "FolderEntries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport/TempDir.h"

namespace {

using Found = SetupArgs::FolderEntries::Found;

TEST(FolderEntries, EachEntryAnswersAsALookupOfItWould) {
    TestSupport::TempDir dir;
    dir.Write("file.bin", "f");
    dir.Write("sub/inner.bin", "i");
    std::filesystem::create_symlink("file.bin", dir.Path("link.bin"));
    std::filesystem::create_symlink("gone.bin", dir.Path("dangling.bin"));
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    const std::optional<SetupArgs::FolderEntries> entries = SetupArgs::FolderEntries::Read(dir.Path());
    if (!entries) GTEST_SKIP() << "the temporary folder's file system is looked up name by name";
    const struct {
        const char* name;
        Found found;
    } cases[] = {
        {"file.bin", Found::File}, {"pipe", Found::File},        {"sub", Found::No},
        {"link.bin", Found::Ask},  {"dangling.bin", Found::Ask}, {"missing.bin", Found::No},
        {"FILE.BIN", Found::No},   {".", Found::No},             {"..", Found::No},
    };
    for (const auto& c : cases) EXPECT_EQ(entries->Find(c.name), c.found) << c.name;
}

// Where the listing could disagree with a lookup, or there is no folder to
// list, there is no listing.
TEST(FolderEntries, AFolderThatCannotBeShownToMatchLookupsIsNotListed) {
    TestSupport::TempDir dir;
    const std::string file = dir.Write("file.bin", "f");
    dir.Write("digits/123", "n");
    std::filesystem::create_directory(dir.Path("empty"));
    if (!SetupArgs::FolderEntries::Read(dir.Path()))
        GTEST_SKIP() << "the temporary folder's file system is looked up name by name";
    const struct {
        const char* row;
        std::string folder;
        bool listed;
    } cases[] = {
        {"a folder with names", dir.Path(), true},
        // Nothing to be found in it, however the file system matches names.
        {"an empty folder", dir.Path("empty"), true},
        // No name to tell whether the file system folds case.
        {"names without a letter", dir.Path("digits"), false},
        {"a missing folder", dir.Path("missing"), false},
        {"a file", file, false},
        {"/proc (names listed or not as it pleases)", "/proc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupArgs::FolderEntries::Read(c.folder).has_value(), c.listed) << c.row;
}

} // namespace
