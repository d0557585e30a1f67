/*
 * Checks how image and binary file names are derived from an input path, and how the image
 * identifiers look as little-endian bytes.
 */
#include "ImgNames.h"
#include "Image/ImageConsts.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

using namespace Image;
using ImageTest::Bytes;

// Only an extension on the final path component is replaced: a dot in a folder name ("dir.d") is
// ignored, while ".hidden" and "..x" keep their whole name and gain the new extension.
TEST(ImgNames, ReplaceTheExtension) {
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
    SharedDefs::PutLe32(out, TIMIDENTIFIER);
    SharedDefs::PutLe32(out, OBMIDENTIFIER);
    SharedDefs::PutLe32(out, WTPRESERVEDAREAID);
    EXPECT_EQ(out, (Bytes{0x48, 0x4D, 0x49, 0x54, 0x49, 0x4D, 0x42, 0x4F, 0x48, 0x54, 0x50, 0x4F}));
    // The flex and package-flex identifiers share one value, so only the image type tells those
    // two images apart.
    EXPECT_EQ(FLEXIDENTIFIER, PKGFLXIDENTIFIER);
    EXPECT_EQ(OBSIDENTIFIER, 0x4F425349u);
    EXPECT_EQ(DKBIDENTIFIER, 0x444B4249u);
    EXPECT_EQ(CPBIDENTIFIER, 0x43504249u);
    EXPECT_EQ(ModName, "Image");
}
