#pragma once
// SHA-256 and SHA-224 digests (image bodies and headers, configuration and
// product files, key fingerprints): of bytes in memory, fed piece by piece,
// or of a whole file read in chunks so that a large body is never held.
// A failure of the digest library itself throws std::runtime_error.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"

struct evp_md_ctx_st;

namespace SharedDefs {

// SHA-256 (32 bytes), or SHA-224 (28 bytes) when is224.
Bytes ShaDigest(std::span<const std::uint8_t> data, bool is224 = false);

// A digest fed in pieces: the same result as ShaDigest over their
// concatenation.
class ShaHasher {
public:
    explicit ShaHasher(bool is224 = false);
    ShaHasher(ShaHasher&&) noexcept;
    ShaHasher& operator=(ShaHasher&&) noexcept;
    ~ShaHasher();

    void Update(std::span<const std::uint8_t> data);
    // The digest of everything fed; the hasher then starts over.
    Bytes Final();
    // Bytes fed since the start.
    std::uint64_t Size() const { return size_; }

private:
    struct CtxFree {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, CtxFree> ctx_;
    bool is224_;
    std::uint64_t size_ = 0;
};

// The digest of a file and the number of bytes it covers.
struct FileDigest {
    Bytes digest;
    std::uint64_t size = 0;
    // The file held still while it was read: the bytes read are its size at
    // the open, and afterwards its size and modification time are those of
    // the open and the path still names the same file (device and inode).
    // A digest of a file that changed meanwhile describes no version of it.
    bool steady = true;
};

// The digest of the whole file at path, read once in chunks; no value when it
// cannot be opened or read (a folder included, or a file a log output wrote
// into before the read ended).
std::optional<FileDigest> ShaFileDigest(const std::string& path, bool is224 = false);

} // namespace SharedDefs
