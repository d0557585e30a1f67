/*
 * Hashes a byte span in one OpenSSL EVP_Digest call, with SHA-224 or SHA-256, and returns exactly
 * as many bytes as the digest reports.
 */
#include "ShaDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Image {

Bytes ShaDigest(std::span<const std::uint8_t> data, bool is224) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest throws, so a caller never gets a short or stale buffer.
    if (EVP_Digest(data.data(), data.size(), md, &len, is224 ? EVP_sha224() : EVP_sha256(),
                   nullptr) != 1)
        throw std::runtime_error("SHA digest failed");
    return Bytes(md, md + len);
}

} // namespace Image
