#include "SharedDefs/ShaDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"

namespace SharedDefs {

namespace {

// Large enough that the per-read cost vanishes, small enough to stay in cache.
constexpr std::size_t kFileChunk = 256 * 1024;

const EVP_MD* Md(bool is224) { return is224 ? EVP_sha224() : EVP_sha256(); }

void Check(int rc) {
    if (rc != 1) throw std::runtime_error("SHA digest failed");
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file read through in, read bytes long, is as it was at the open.
bool HeldStill(const InputFile& in, const std::string& path, std::uint64_t read) {
    struct stat now{};
    if (read != in.size || ::fstat(in.fd.get(), &now) != 0) return false;
    if (now.st_size != in.status.st_size || !SameTime(now.st_mtim, in.status.st_mtim)) return false;
    const auto there = StatOf(path);
    return there && there->st_dev == in.status.st_dev && there->st_ino == in.status.st_ino;
}

} // namespace

Bytes ShaDigest(std::span<const std::uint8_t> data, bool is224) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    Check(EVP_Digest(data.data(), data.size(), md, &len, Md(is224), nullptr));
    return Bytes(md, md + len);
}

void ShaHasher::CtxFree::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

ShaHasher::ShaHasher(bool is224) : ctx_(EVP_MD_CTX_new()), is224_(is224) {
    if (!ctx_) throw std::runtime_error("SHA digest failed");
    Check(EVP_DigestInit_ex(ctx_.get(), Md(is224_), nullptr));
}

ShaHasher::ShaHasher(ShaHasher&&) noexcept = default;
ShaHasher& ShaHasher::operator=(ShaHasher&&) noexcept = default;
ShaHasher::~ShaHasher() = default;

void ShaHasher::Update(std::span<const std::uint8_t> data) {
    Check(EVP_DigestUpdate(ctx_.get(), data.data(), data.size()));
    size_ += data.size();
}

Bytes ShaHasher::Final() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    Check(EVP_DigestFinal_ex(ctx_.get(), md, &len));
    Check(EVP_DigestInit_ex(ctx_.get(), Md(is224_), nullptr));
    size_ = 0;
    return Bytes(md, md + len);
}

std::optional<FileDigest> ShaFileDigest(const std::string& path, bool is224) {
    InputFile in;
    try {
        in = OpenInputFile(path);
    } catch (const InputFileError&) {
        return std::nullopt;
    }
    ::posix_fadvise(in.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ShaHasher hasher(is224);
    // No larger than the file and a byte to see its end: a small file (a
    // configuration digested at each load) costs no chunk of zeros.
    Bytes buf(static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunk, in.size + 1)));
    for (;;) {
        long long n = -1;
        try {
            n = ReadInput(in, buf);
        } catch (const InputFileError&) {
        }
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hasher.Update(std::span(buf).first(static_cast<std::size_t>(n)));
    }
    const std::uint64_t size = hasher.Size();
    return FileDigest{hasher.Final(), size, HeldStill(in, path, size)};
}

} // namespace SharedDefs
