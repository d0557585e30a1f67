/*
 * Checks an eFuse read reply: a reply shorter than kEFuseReplyLen fails at once, else the digest
 * of its first 116 bytes must equal the bytes that follow.
 */
#include "EFuseReply.h"

#include <algorithm>

#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"

namespace LoaderCalls {

int CheckEFuseReply(const std::string&, std::span<const std::uint8_t> data) {
    constexpr std::size_t kHashed = 116;
    if (data.size() < kEFuseReplyLen) return SharedDefs::CmdParaError;
    const SharedDefs::Bytes digest = SharedDefs::ShaDigest(data.first(kHashed));
    return std::equal(digest.begin(), digest.end(), data.begin() + kHashed) ? 0 : SharedDefs::CmdParaError;
}

} // namespace LoaderCalls
