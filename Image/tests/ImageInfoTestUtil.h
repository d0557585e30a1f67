#pragma once
// Fixtures for the image record tests: the shared scratch folder and file
// helpers, a parameter record with the fields image preparation reads, and an
// independent digest (OpenSSL's EVP, not the component's code).
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Image/ImageInfo.h"
#include "SharedDefs/ParaArgs.h"
#include "TestBytes.h"
#include "TestSupport/TempDir.h"

namespace ImgPrepTest {

namespace fs = std::filesystem;
using Image::Bytes;

using ImageTest::Slice;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// A body of n bytes with a recognisable pattern.
inline Bytes Body(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

inline Bytes Digest(const Bytes& data, bool is224) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &len, is224 ? EVP_sha224() : EVP_sha256(), nullptr);
    out.resize(len);
    return out;
}

// The 32-byte digest field: SHA-256, or SHA-224 followed by 4 zero bytes.
inline Bytes DigestField(const Bytes& data, bool is224) {
    Bytes d = Digest(data, is224);
    d.resize(32, 0);
    return d;
}

// The header digest a receiver checks: bytes 32..63 zeroed, then hashed with
// the package behind the header.
inline Bytes HeadDigestField(const Bytes& headbytes, bool is224) {
    Bytes z = headbytes;
    std::fill(z.begin() + 32, z.begin() + 64, 0);
    return DigestField(z, is224);
}

template <std::size_t N> Bytes ToBytes(const std::array<std::uint8_t, N>& a) { return Bytes(a.begin(), a.end()); }

// A parameter record as a configuration load leaves it, no key files.
inline SharedDefs::ParaArgs BaseArgs() {
    SharedDefs::ParaArgs a;
    a.curve_type = "curve_256";
    a.ghash = 0;
    a.gpppkg = 0;
    a.dribble_dld_en = 0;
    a.agbaud = 0;
    a.genhead = 0;
    return a;
}

// A record made as the image-list set-up makes one.
inline Image::ImageInfo MakeRecord(const std::string& imgtype, const std::string& bodypath,
                                   const std::string& headpath = "", const std::string& sign_rawhd = "") {
    SharedDefs::ParaArgs a;
    a.headpath = headpath;
    a.bodypath = bodypath;
    a.sign_rawhd = sign_rawhd;
    Image::ImageInfo rec;
    rec.InitInfo(a, imgtype);
    return rec;
}

inline bool OpensslOnPath() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }

} // namespace ImgPrepTest
