/*
 * Checks SharedDefs::SameFile and SharedDefs::WillBePath against real files, links and folders
 * made in a temporary directory. SameFile holds two names the same when they reach one file,
 * whether through a dot-dot step, a symbolic link or a hard link, and also when neither exists yet
 * but both would make the same file. WillBePath gives the absolute path that an open at a name
 * would reach or create. It gives an empty string for links that loop and for the empty name.
 */
#include "SharedDefs/SameFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport/Files.h"
#include "TestSupport/TempDir.h"

namespace {

TEST(SameFile, OtherSpellingsOfOneFileAreTheSame) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir.Path("key.pem"), "K");
    TestSupport::WriteFile(dir.Path("other.pem"), "O");
    std::filesystem::create_directory(dir.Path("sub"));
    std::filesystem::create_symlink(dir.Path("key.pem"), dir.Path("link.pem"));
    // A hard link is a second directory entry for the same inode, so it must compare the same as
    // key.pem, just as the symbolic link does.
    std::filesystem::create_hard_link(dir.Path("key.pem"), dir.Path("hard.pem"));
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir.Path("key.pem"), dir.Path("key.pem"), true},
        {dir.Path("key.pem"), dir.Path("sub/../key.pem"), true},
        {dir.Path("key.pem"), dir.Path("link.pem"), true},
        {dir.Path("key.pem"), dir.Path("hard.pem"), true},
        {dir.Path("new.c"), dir.Path("sub/../new.c"), true}, // neither exists yet
        {dir.Path("key.pem"), dir.Path("other.pem"), false},
        {dir.Path("key.pem"), dir.Path("new.c"), false},
        {dir.Path("key.pem"), "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SharedDefs::SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A name is the file an open at it reaches or makes: a link is followed
// whether its target exists yet or not (an open with O_CREAT makes the file
// there), through chains and relative targets; links that loop make nothing.
TEST(SameFile, ALinkIsTheFileItWillReachDanglingOrNot) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    fs::create_directory(dir.Path("sub"));
    // Resolving through canonical turns the temporary folder's own path into the form WillBePath
    // returns, even when a part of that path is itself a link.
    const std::string real = fs::canonical(dir.Path("sub")).parent_path().string();
    TestSupport::WriteFile(dir.Path("there.key"), "K");
    fs::create_symlink("k9_pub.key", dir.Path("pub.lnk"));           // dangling, relative
    fs::create_symlink(dir.Path("pub.lnk"), dir.Path("chain.lnk"));  // to a dangling link
    fs::create_symlink("../k9_pub.key", dir.Path("sub/up.lnk"));     // relative to its folder
    fs::create_symlink("there.key", dir.Path("there.lnk"));
    // These two links point at each other, so no open through them can reach or create a file.
    fs::create_symlink("loop.b", dir.Path("loop.a"));
    fs::create_symlink("loop.a", dir.Path("loop.b"));
    const struct {
        std::string name, willBe;
    } cases[] = {
        {dir.Path("pub.lnk"), real + "/k9_pub.key"},
        {dir.Path("chain.lnk"), real + "/k9_pub.key"},
        {dir.Path("sub/up.lnk"), real + "/k9_pub.key"},
        {dir.Path("sub/../pub.lnk"), real + "/k9_pub.key"},
        {dir.Path("there.lnk"), real + "/there.key"},
        {dir.Path("new.bin"), real + "/new.bin"},
        {dir.Path("loop.a"), ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SharedDefs::WillBePath(c.name), c.willBe) << c.name;

    EXPECT_TRUE(SharedDefs::SameFile(dir.Path("pub.lnk"), dir.Path("k9_pub.key")));
    EXPECT_TRUE(SharedDefs::SameFile(dir.Path("k9_pub.key"), dir.Path("sub/up.lnk")));
    EXPECT_FALSE(SharedDefs::SameFile(dir.Path("pub.lnk"), dir.Path("pub.key")));
    // Both loop, and both resolve to nothing, but that shared empty result still does not make
    // them the same file.
    EXPECT_FALSE(SharedDefs::SameFile(dir.Path("loop.a"), dir.Path("loop.b")));
}

} // namespace
