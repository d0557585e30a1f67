/*
 * Tests the little-endian integer readers, the helpers that derive a path's .img and .bin names,
 * and the wire bytes of the image identifier constants.
 */
#include "Image/ByteReaders.h"
#include "Image/ImageConsts.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Image;
using ImageTest::Bytes;

TEST(ByteReaders, UnsignedLittleEndian) {
    EXPECT_EQ(getint32(Bytes{0x78, 0x56, 0x34, 0x12}), 0x12345678u);
    EXPECT_EQ(getint32(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), 4294967295u);
    // Only the first four bytes are read; the fifth byte, 5, is ignored.
    EXPECT_EQ(getint32(Bytes{1, 0, 0, 0, 5}), 1u);
    EXPECT_EQ(getint64(Bytes{1, 0, 0, 0, 2, 0, 0, 0}), 1u + (2ull << 32));
    EXPECT_EQ(getint64(Bytes(8, 0xFF)), 0xFFFFFFFFFFFFFFFFull);
}

// Input shorter than the width, down to no bytes at all, throws std::out_of_range rather than
// reading past the end.
TEST(ByteReaders, ShortInputFails) {
    EXPECT_THROW(getint32(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_THROW(getint64(Bytes(7, 0)), std::out_of_range);
    EXPECT_THROW(getint32(Bytes{}), std::out_of_range);
}

// Only a final .bin or .img on the last path component is swapped: earlier dots, a leading dot and
// dots in a directory name are not taken as an extension.
TEST(ByteReaders, ImageNames) {
    const struct {
        const char* in;
        const char* img;
        const char* bin;
    } cases[] = {
        {"fw/ap.bin", "fw/ap.img", "fw/ap.bin"},
        {"ap", "ap.img", "ap.bin"},
        {"ap.old.bin", "ap.old.img", "ap.old.bin"},
        {"ap.img", "ap.img", "ap.bin"},
        {".hidden", ".hidden.img", ".hidden.bin"},
        {"dir.d/ap", "dir.d/ap.img", "dir.d/ap.bin"},
        {"dir/..x", "dir/..x.img", "dir/..x.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(GetImgName(c.in), c.img);
        EXPECT_EQ(GetImgPath(c.in), c.bin);
    }
}

TEST(ImageConsts, WireBytesOfIdentifiers) {
    Bytes out;
    PokeScript::PutLe32(out, TIMIDENTIFIER);
    PokeScript::PutLe32(out, OBMIDENTIFIER);
    PokeScript::PutLe32(out, WTPRESERVEDAREAID);
    EXPECT_EQ(out, (Bytes{0x48, 0x4D, 0x49, 0x54, 0x49, 0x4D, 0x42, 0x4F, 0x48, 0x54, 0x50, 0x4F}));
    EXPECT_EQ(FLEXIDENTIFIER, PKGFLXIDENTIFIER);
    EXPECT_EQ(OBSIDENTIFIER, 0x4F425349u);
    EXPECT_EQ(DKBIDENTIFIER, 0x444B4249u);
    EXPECT_EQ(CPBIDENTIFIER, 0x43504249u);
    EXPECT_EQ(ModName, "Image");
}
