/*
 * Tests a file against a package image item. The file is refused when its size exceeds the item's
 * limit. Otherwise it is hashed in 64 KiB chunks up to that size and the digest is compared with
 * the item's hash. Input-file errors at open or during a read answer FileNotExistErr, while a
 * negative read count throws instead of answering a code.
 */
#include "ImageBytes.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ModLog.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/InputFile.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

int CheckImageBytes(const char* op, const CPkgImageItem& item, const std::string& path, const std::string& shown) {
    // Lines name shown rather than path, because path may be a staged copy beside the target.
    const auto refused = [&](const SharedDefs::InputFileError& e) {
        ModLog().logError(StrFormat("%s except open %s ", op, shown.c_str()));
        ModLog().logError(e.what());
        return SharedDefs::FileNotExistErr;
    };
    SharedDefs::InputFile in;
    try {
        in = SharedDefs::OpenInputFile(path);
    } catch (const SharedDefs::InputFileError& e) {
        return refused(e);
    }
    const int64_t size = static_cast<int64_t>(in.size);
    const uint32_t limit = item.GetFileMSize();
    // The size test comes before any read. For example, with limit 0x1000, a 0x1001-byte file
    // answers ImageSizeErr.
    if (size > static_cast<int64_t>(limit)) {
        ModLog().logWarn(StrFormat("%s target_file %s", op, shown.c_str()));
        ModLog().logError(StrFormat("%s 0x%llx exceed max size 0x%x", op,
                                    static_cast<unsigned long long>(size), limit));
        return SharedDefs::ImageSizeErr;
    }
    // As many bytes as the size found above, hashed in chunks.
    SharedDefs::ShaHasher hasher;
    std::vector<std::uint8_t> buf(1 << 16);
    int64_t left = size;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
        long long n = -1;
        try {
            n = SharedDefs::ReadInput(in, std::span(buf.data(), want));
        } catch (const SharedDefs::InputFileError& e) {
            // A log output wrote into it while it was read: as at its open.
            return refused(e);
        }
        if (n < 0) throw std::runtime_error("cannot read " + shown);
        // A file that ends early stops the loop. The hash then covers only the bytes read, so it
        // is compared as it stands with the item's hash.
        if (n == 0) break;
        hasher.Update(std::span(buf.data(), static_cast<std::size_t>(n)));
        left -= n;
    }
    const SharedDefs::Bytes hashcal = hasher.Final();
    const SharedDefs::Bytes hashsrc = item.hashv.value_or(SharedDefs::Bytes{});
    if (hashcal != hashsrc) {
        ModLog().logError(StrFormat("%s failed, hashcal %s != hashsrc %s", op, SharedDefs::trans(hashcal).c_str(),
                                    SharedDefs::trans(hashsrc).c_str()));
        ModLog().logError(StrFormat("%s failed, hash value for %s does not match", op, shown.c_str()));
        // A hash mismatch has its own code, distinct from the size and open failures.
        return SharedDefs::InvalidBodyKeyHashError;
    }
    return 0;
}

} // namespace BundleWarden
