#include "CjkGuard.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

namespace SetupArgs {
namespace {

using TestSupport::TempDir;

int LegalNowLines(const TestSupport::LogCapture& cap) {
    int n = 0;
    for (const auto& line : cap.lines())
        if (line.text.find("tryupd_chinese_stat_once, legal now") != std::string::npos) ++n;
    return n;
}

TEST(CjkGuard, FindsIdeographsOnly) {
    struct Case {
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"", false},
        {"/home/user/config.ini", false},
        {"/data/\xe4\xb8\x80/config.ini", true},          // U+4E00, first of the range
        {"/data/\xe9\xbe\xa5", true},                     // U+9FA5, last of the range
        {"C:\\\xe5\x9b\xba\xe4\xbb\xb6\\a.bin", true},    // two ideographs
        {"/data/\xe9\xbe\xa6", false},                    // U+9FA6
        {"/data/\xe9\xbf\xbf", false},                    // U+9FFF
        {"/data/\xe3\x90\x80", false},                    // U+3400, extension A
        {"/data/\xe3\x81\x82", false},                    // hiragana
        {"/data/\xed\x95\x9c", false},                    // hangul
        {"/data/\xef\xbc\xa1", false},                    // full-width A
        {"/data/\xe3\x80\x82", false},                    // ideographic full stop
        {"/data/\xef\xa4\x80", false},                    // U+F900 compatibility ideograph
        {"/data/\xe4\xb8", false},                        // truncated sequence
        {"/data/\xff\xe4\xb8\x80", true},                 // stray byte, then U+4E00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(find_chinese_bytes(c.text), c.found);
    }
}

TEST(CjkGuard, MarkerAbsentForbidsForGood) {
    TempDir dir;
    const std::string marker = dir.Path(ChineseMarkerFile);
    CjkGuard guard([&] { return marker; });
    EXPECT_EQ(guard.State(), CjkGuard::Undecided);
    TestSupport::LogCapture cap;
    EXPECT_EQ(guard.chk_chinese_forbid(), 1);
    EXPECT_EQ(guard.State(), CjkGuard::Forbidden);
    dir.Write(ChineseMarkerFile, "");
    EXPECT_EQ(guard.chk_chinese_forbid(), 1); // a marker made later changes nothing
    EXPECT_EQ(LegalNowLines(cap), 0);
}

TEST(CjkGuard, MarkerPresentAllowsForGood) {
    TempDir dir;
    const std::string marker = dir.Path(ChineseMarkerFile);
    std::filesystem::create_directory(marker); // a folder of that name counts too
    CjkGuard guard([&] { return marker; });
    TestSupport::LogCapture cap;
    EXPECT_EQ(guard.chk_chinese_forbid(), 0);
    std::filesystem::remove(marker);
    EXPECT_EQ(guard.chk_chinese_forbid(), 0); // removing it later changes nothing
    guard.tryupd_chinese_stat_once();
    EXPECT_EQ(guard.State(), CjkGuard::Allowed);
    EXPECT_EQ(LegalNowLines(cap), 1);
}

TEST(CjkGuard, ProcessGuardLooksInTheToolFolder) {
    // The build folder holds no marker file.
    EXPECT_EQ(chk_chinese_forbid(), 1);
    EXPECT_EQ(ProcessCjkGuard().State(), CjkGuard::Forbidden);
}

} // namespace
} // namespace SetupArgs
