/*
 * Checks that StatOf follows symlinks to their targets. A missing target, a dangling link, empty
 * text or text with a NUL byte inside yields no result, with errno set to ENOENT.
 */
#include "SharedDefs/FileStat.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TestSupport/TempDir.h"

namespace {

TEST(FileStat, FollowsLinksAndNamesNothingForEmptyOrNulPaths) {
    TestSupport::TempDir dir;
    const std::string file = dir.Write("a", "four");
    std::filesystem::create_symlink(file, dir.Path("link"));
    std::filesystem::create_symlink(dir.Path("gone"), dir.Path("dangling"));
    // The text before the NUL names a file: the whole text still names nothing.
    const std::string with_nul = file + std::string(1, '\0') + "x";
    const struct {
        std::string path;
        bool found;
        bool regular;
    } cases[] = {
        {file, true, true},           {dir.Path("link"), true, true}, {dir.Path(""), true, false},
        {dir.Path("dangling"), false, false}, {dir.Path("missing"), false, false}, {"", false, false},
        {with_nul, false, false},
    };
    for (const auto& c : cases) {
        // Cleared first, so the ENOENT check sees only what StatOf left.
        errno = 0;
        const auto st = SharedDefs::StatOf(c.path);
        ASSERT_EQ(st.has_value(), c.found) << c.path;
        if (!st) {
            EXPECT_EQ(errno, ENOENT) << c.path;
            continue;
        }
        EXPECT_EQ(S_ISREG(st->st_mode), c.regular) << c.path;
        if (c.regular) {
            // Four bytes, the length of "four", proving the link was followed to the file.
            EXPECT_EQ(st->st_size, 4) << c.path;
        }
    }
}

} // namespace
