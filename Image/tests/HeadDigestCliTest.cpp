// Checks the header digest against the openssl command-line tool, a digest
// implementation outside this program.
#include "Image/ImageHead.h"

#include "TestBytes.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Image;
using namespace ImageTest;

namespace {

// command -v succeeds only when the shell finds openssl; its output is discarded.
bool OpensslOnPath() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }

// Writes data to a scratch file and returns the tool's binary digest.
Bytes CliDigest(const Bytes& data, const char* algo) {
    TestSupport::TempDir dir;
    const std::string path = dir.Write("data.bin", data);
    // The path is single-quoted so that spaces in the scratch directory survive the shell.
    const std::string cmd = std::string("openssl dgst -") + algo + " -binary '" + path + "'";
    Bytes digest;
    // If popen fails the digest stays empty, and the size assertion below then fails instead of
    // comparing.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        int ch;
        while ((ch = std::fgetc(p)) != EOF)
            digest.push_back(static_cast<std::uint8_t>(ch));
        pclose(p);
    }
    return digest;
}

} // namespace

TEST(HeadDigestCli, MatchesOpensslTool) {
    if (!OpensslOnPath())
        GTEST_SKIP() << "openssl not on PATH";
    for (bool is224 : {false, true}) {
        SCOPED_TRACE(is224);
        ImageHead h;
        h.imgbody.SetBurnAddr(0x00812300);
        h.imgbody.SetHashValue(Bytes(32, 0x42));
        h.reserved0.set_is_sha224(is224 ? 1 : 0);
        testing::internal::CaptureStdout();
        h.UpdateGpp();
        testing::internal::GetCapturedStdout();
        // SHA-224 is paired with hash type 2 and SHA-256 with hash type 1.
        h.UpdateHashIH(is224 ? 2 : 1, is224);

        Bytes bytes = h.to_bytes();
        // Bytes 32 to 63 hold the header digest itself, so the tool hashes the header with that
        // field zeroed.
        std::fill(bytes.begin() + 32, bytes.begin() + 64, 0);
        Bytes expect = CliDigest(bytes, is224 ? "sha224" : "sha256");
        ASSERT_EQ(expect.size(), is224 ? 28u : 32u);
        // A SHA-224 digest is 28 bytes, but the header field is 32 bytes, padded with four zeros.
        expect.resize(32, 0);
        EXPECT_EQ(Slice(h.to_bytes(), 32, 32), expect);
    }
}
