#include "ProductDeck/FileDigest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "FileProbe.h"

namespace ProductDeck {

namespace {
constexpr std::size_t kChunk = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
} // namespace

Digest GetCmnFileCfgDigest(const std::string& cfgfile) {
    if (!PathExists(cfgfile)) return {};
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(cfgfile.c_str(), "rb"));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!file || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};

    // Streamed in chunks, so a large file never sits in memory whole.
    std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
    std::size_t n;
    while ((n = std::fread(buf.get(), 1, kChunk, file.get())) > 0)
        if (EVP_DigestUpdate(ctx.get(), buf.get(), n) != 1) return {};
    if (std::ferror(file.get())) return {}; // a folder reads as an error

    Digest out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1) return {};
    out.resize(len);
    return out;
}

} // namespace ProductDeck
