/*
 * Checks GetCmnFileCfgDigest against fixed digests for an empty file, for "abc", and for a million
 * 'a' bytes. The million-byte case spans many read chunks, and digesting it twice must give the
 * same result. A folder, a missing file, an empty path and a path with an embedded NUL each give
 * an empty result instead of a digest.
 */
#include <gtest/gtest.h>

#include "ProductDeck/FileDigest.h"
#include "SharedDefs/Bytes.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;
using SharedDefs::HexLower;

namespace {

TEST(FileDigest, KnownDigestsAndEmptyAnswers) {
    TempDir tmp;
    EXPECT_EQ(HexLower(GetCmnFileCfgDigest(tmp.Write("empty", ""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexLower(GetCmnFileCfgDigest(tmp.Write("abc", "abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A million bytes spans many read chunks.
    const std::string big = tmp.Write("million", std::string(1000000, 'a'));
    EXPECT_EQ(HexLower(GetCmnFileCfgDigest(big)), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(GetCmnFileCfgDigest(big), GetCmnFileCfgDigest(big));

    EXPECT_TRUE(GetCmnFileCfgDigest(tmp.Path()).empty()) << "a folder";
    EXPECT_TRUE(GetCmnFileCfgDigest(tmp.Path("missing")).empty());
    EXPECT_TRUE(GetCmnFileCfgDigest("").empty());
    // The NUL sits inside the std::string, so the path cannot name any file.
    EXPECT_TRUE(GetCmnFileCfgDigest(tmp.Path("abc") + std::string(1, '\0') + "x").empty())
        << "an embedded NUL names nothing";
}

} // namespace
