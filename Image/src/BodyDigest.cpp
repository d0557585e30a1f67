#include "BodyDigest.h"

#include "ImageLog.h"
#include "ImgFiles.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

namespace {

bool Fits(const char* who, const std::string& path, std::uint64_t size) {
    if (size <= kMaxBodySize) return true;
    ImgLog().logError(SharedDefs::StrFormat("%s failed, body %s has %llu bytes, more than a header can describe",
                                            who, path.c_str(), static_cast<unsigned long long>(size)));
    return false;
}

} // namespace

int DigestBodyForHead(const char* who, const std::string& path, bool is224, SharedDefs::FileDigest& out) {
    if (const auto size = files::Size(path); size && !Fits(who, path, *size)) return SharedDefs::ImageToBigError;
    auto body = SharedDefs::ShaFileDigest(path, is224);
    if (!body) return SharedDefs::FileNotExistErr;
    // The file may have grown between the size test and the read.
    if (!Fits(who, path, body->size)) return SharedDefs::ImageToBigError;
    if (!body->steady) {
        // Written, truncated or replaced meanwhile: the digest fits no version
        // of the body, and a header made from it would fail on the board.
        ImgLog().logError(SharedDefs::StrFormat("%s failed, body %s changed while it was read", who, path.c_str()));
        return SharedDefs::FileCheckErr;
    }
    out = std::move(*body);
    return 0;
}

} // namespace Image
