#pragma once
// The eFuse image that an accepted eFuse read reply carries.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace LoaderCalls {

inline constexpr std::size_t kEFuseReplyLen = 148;

// 0 when the image's stored SHA-256 matches its first 116 bytes, else
// CmdParaError.
int CheckEFuseReply(const std::string& ModName, std::span<const std::uint8_t> data);

} // namespace LoaderCalls
