// SHA-256 and SHA-224: one-shot, fed in pieces, and over a whole file.
#include "SharedDefs/ShaDigest.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedDefs/Bytes.h"
#include "TestSupport/TempDir.h"

using namespace SharedDefs;
using TestSupport::TempDir;

namespace {

// Of copies each char of the text into one byte, with no terminating NUL, so "abc" hashes as
// exactly three bytes.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kEmpty256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kAbc256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kAbc224 = "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7";
const std::string kMillionA256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

} // namespace

TEST(ShaDigest, KnownDigests) {
    EXPECT_EQ(HexLower(ShaDigest(Bytes{})), kEmpty256);
    EXPECT_EQ(HexLower(ShaDigest(Of("abc"))), kAbc256);
    // A true second argument selects SHA-224, whose digest is 28 bytes (224 / 8) against SHA-256's
    // 32.
    EXPECT_EQ(HexLower(ShaDigest(Of("abc"), true)), kAbc224);
    EXPECT_EQ(ShaDigest(Of("abc"), true).size(), 28u);
}

TEST(ShaDigest, PiecesGiveTheDigestOfTheWhole) {
    const Bytes data = Of(std::string(1000000, 'a'));
    for (bool is224 : {false, true}) {
        ShaHasher h(is224);
        std::size_t at = 0;
        // The sizes straddle the 64-byte block: an empty update, then 1, 63, 64 and 65 leave
        // partial blocks to carry between calls. Together they feed 104289 bytes, and the
        // remaining 895711 go in one last Update.
        for (std::size_t piece : {0u, 1u, 63u, 64u, 65u, 4096u, 100000u}) {
            h.Update(std::span(data).subspan(at, piece));
            at += piece;
        }
        h.Update(std::span(data).subspan(at));
        // Size counts the bytes fed across every Update since the hasher started.
        EXPECT_EQ(h.Size(), data.size());
        EXPECT_EQ(h.Final(), ShaDigest(data, is224));
        // The hasher starts over after Final.
        h.Update(Of("abc"));
        EXPECT_EQ(h.Final(), ShaDigest(Of("abc"), is224));
    }
}

TEST(ShaDigest, WholeFileReadInChunks) {
    TempDir tmp;
    // ShaFileDigest returns an optional holding the digest and the byte count; an empty file still
    // gives a value, with size 0.
    const auto empty = ShaFileDigest(tmp.Write("empty", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(HexLower(empty->digest), kEmpty256);
    EXPECT_EQ(empty->size, 0u);
    // A million bytes spans several read chunks.
    const auto big = ShaFileDigest(tmp.Write("million", std::string(1000000, 'a')));
    ASSERT_TRUE(big);
    EXPECT_EQ(HexLower(big->digest), kMillionA256);
    EXPECT_EQ(big->size, 1000000u);
    // The second argument selects SHA-224 for files as it does for one-shot digests.
    EXPECT_EQ(HexLower(ShaFileDigest(tmp.Write("abc", "abc"), true)->digest), kAbc224);
}

// Each bad path gives an empty optional rather than an exception: a folder, a missing name, an
// empty string, and a name cut short by a NUL.
TEST(ShaDigest, UnreadablePathsGiveNoDigest) {
    TempDir tmp;
    tmp.Write("abc", "abc");
    EXPECT_FALSE(ShaFileDigest(tmp.Path())) << "a folder";
    EXPECT_FALSE(ShaFileDigest(tmp.Path("missing")));
    EXPECT_FALSE(ShaFileDigest(""));
    EXPECT_FALSE(ShaFileDigest(tmp.Path("abc") + std::string(1, '\0') + "x")) << "an embedded NUL names nothing";
}
