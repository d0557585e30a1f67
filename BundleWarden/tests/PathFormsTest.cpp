/*
 * Tests the path helpers in both path styles, each against a table of cases: the folder part, join
 * followed by normalise, the absolute test, base name, stem, and whether a name stays inside its
 * folder. Every table is checked in a loop that streams the input into the failure message, so a
 * failing row names itself. Posix style treats a backslash as an ordinary character, while Windows
 * style accepts both separators and knows drive letters and "\\\\host\\share" roots.
 */
#include <gtest/gtest.h>

#include <string>

#include "PathForms.h"

using namespace BundleWarden;

namespace {

struct Case {
    PathStyle style;
    std::string in, expect;
};
constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

// A root separator is kept as part of the folder ("/c.bin" gives "/", "C:\\b.bin" gives "C:\\"),
// and so is a bare drive ("C:b.bin" gives "C:"). Doubled separators before the last name are left
// as they are. Under Posix, "a\\b\\c" is one name with no folder.
TEST(PathForms, FolderPart) {
    const Case cases[] = {
        {P, "/a/b/c.bin", "/a/b"}, {P, "c.bin", ""},         {P, "/c.bin", "/"},       {P, "a//b//c", "a//b"},
        {P, "//x", "//"},          {P, "a\\b\\c", ""},        {W, "C:\\a\\b.bin", "C:\\a"}, {W, "C:b.bin", "C:"},
        {W, "C:\\b.bin", "C:\\"},  {W, "a/b\\c", "a/b"},      {W, "\\\\host\\share\\x.bin", "\\\\host\\share\\"},
        {W, "x.bin", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PathDirPart(c.in, c.style), c.expect) << c.in;
}

// Each row's joined text is fed to PathNorm, so the last column checks normalise on the join's own
// output. For example, "/" + "../../x" normalises to "/x" because ".." cannot climb above the
// root, while "rel/../../x" cancels "rel/.." and keeps "../x". An absolute name, or one on another
// drive, replaces the folder. Empty input normalises to ".".
TEST(PathForms, JoinThenNormalise) {
    struct J {
        PathStyle style;
        std::string folder, name, joined, norm;
    };
    const J cases[] = {
        {P, "/ext", "img/bl.bin", "/ext/img/bl.bin", "/ext/img/bl.bin"},
        {P, "/ext/", "bl.bin", "/ext/bl.bin", "/ext/bl.bin"},
        {P, "/ext", "/abs/bl.bin", "/abs/bl.bin", "/abs/bl.bin"},
        {P, "", "bl.bin", "bl.bin", "bl.bin"},
        {P, "", "", "", "."},
        {P, "/ext", "./a/../b//c/", "/ext/./a/../b//c/", "/ext/b/c"},
        {P, "/", "../../x", "/../../x", "/x"},
        {P, "rel", "../../x", "rel/../../x", "../x"},
        {P, "/ext", "a\\b", "/ext/a\\b", "/ext/a\\b"},
        {W, "C:\\ext", "img/bl.bin", "C:\\ext\\img/bl.bin", "C:\\ext\\img\\bl.bin"},
        {W, "C:", "bl.bin", "C:bl.bin", "C:bl.bin"},
        {W, "C:\\ext", "\\root\\bl.bin", "C:\\root\\bl.bin", "C:\\root\\bl.bin"},
        {W, "C:\\ext", "d:\\x.bin", "d:\\x.bin", "d:\\x.bin"},
        {W, "c:\\ext", "C:x.bin", "c:\\ext\\x.bin", "c:\\ext\\x.bin"},
        {W, "\\\\h\\s", "a\\..\\..\\b", "\\\\h\\s\\a\\..\\..\\b", "\\\\h\\s\\b"},
    };
    for (const J& c : cases) {
        const std::string joined = PathJoin(c.folder, c.name, c.style);
        EXPECT_EQ(joined, c.joined) << c.folder << " + " << c.name;
        EXPECT_EQ(PathNorm(joined, c.style), c.norm) << joined;
    }
}

// "C:\\a" is relative and a single name under Posix. Under Windows, the drive-relative "C:a" is
// not absolute, but the root-relative "\\a" is.
TEST(PathForms, AbsoluteBaseNameAndStem) {
    const struct {
        PathStyle style;
        std::string path;
        bool abs;
        std::string base;
    } cases[] = {
        {P, "/a/b.bin", true, "b.bin"}, {P, "a/b", false, "b"},   {P, "C:\\a", false, "C:\\a"},
        {W, "C:\\a\\b.img", true, "b.img"}, {W, "\\a", true, "a"}, {W, "C:a", false, "a"},
        {W, "a/b.c", false, "b.c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathIsAbs(c.path, c.style), c.abs) << c.path;
        EXPECT_EQ(PathBaseName(c.path, c.style), c.base) << c.path;
    }
    // Only the last extension is dropped. A leading dot (".cfg", "..x") does not start an
    // extension, and a trailing dot alone is removed ("a." gives "a").
    const std::pair<std::string, std::string> stems[] = {
        {"a.b.bin", "a.b"}, {".cfg", ".cfg"}, {"readme", "readme"}, {"..x", "..x"}, {"nv_a.bin", "nv_a"}, {"a.", "a"}};
    for (const auto& [base, stem] : stems) EXPECT_EQ(StemOf(base), stem) << base;
}

// Rejected names: empty, ".", a name that normalises back to the folder itself ("a/.."), any climb
// above the folder, absolute or drive-qualified names, and names with an embedded NUL. "..a" is an
// ordinary name.
TEST(PathForms, NamesThatStayInsideTheirFolder) {
    const struct {
        PathStyle style;
        std::string name;
        bool inside;
    } cases[] = {
        {P, "bl.bin", true},      {P, "sub/../bl.bin", true}, {P, "./a//b", true},    {P, "..a/x", true},
        {P, "", false},           {P, ".", false},            {P, "a/..", false},     {P, "../x", false},
        {P, "a/../../x", false},  {P, "/etc/x", false},       {P, std::string("a\0b", 3), false},
        {W, "a\\b.bin", true}, {W, "a\\..\\..\\x", false}, {W, "C:x.bin", false}, {W, "\\x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StaysInsideFolder(c.name, c.style), c.inside) << c.name;
}

} // namespace
