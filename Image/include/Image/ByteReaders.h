#pragma once
// Unsigned little-endian readers for header fields, and file-name helpers.
#include "PokeScript/Bytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace Image {

using PokeScript::Bytes;
using PokeScript::trans; // the one hex rendering of bytes in logs

// Value of the first 4 (8) bytes; throws std::out_of_range on fewer bytes.
std::uint32_t getint32(std::span<const std::uint8_t> data);
std::uint64_t getint64(std::span<const std::uint8_t> data);

// Replace the extension of the last path component (leading dots start none):
// GetImgName("fw/ap.bin") is "fw/ap.img", GetImgPath("ap.img") is "ap.bin".
std::string GetImgName(const std::string& biname);
std::string GetImgPath(const std::string& imgname);

} // namespace Image
