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

TEST(SameFile, AnOutputOverAnInputNamesBoth) {
    TestSupport::TempDir dir;
    const std::string cfg = dir.Write("config.ini", "[config]\n");
    const std::string key = dir.Write("pub.key", "K");
    EXPECT_EQ(SharedDefs::OutputOverInput(dir.Path("out.c"), {key, cfg}), "");
    EXPECT_EQ(SharedDefs::OutputOverInput(dir.Path("./config.ini"), {"", key, cfg}),
              dir.Path("./config.ini") + " is the input " + cfg);
    EXPECT_EQ(SharedDefs::OutputOverInput(dir.Path("new.c"), {dir.Path("x/../new.c")}),
              dir.Path("new.c") + " is the input " + dir.Path("x/../new.c"))
        << "a file not there yet compares by its normalised path";
}

} // namespace
