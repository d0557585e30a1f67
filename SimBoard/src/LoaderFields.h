#pragma once
// Small helpers shared by the loader session's files.
#include <cstdint>
#include <span>

#include "SharedDefs/Bytes.h"

namespace SimBoard::LoaderFields {

// Largest external storage the board models; the host names its size nowhere.
inline constexpr std::uint64_t kExtLimit = 64u << 20;

inline std::uint32_t Le32At(std::span<const std::uint8_t> b, std::size_t at) {
    return SharedDefs::getint32(b.subspan(at, 4));
}

// An address that may come as a linear address or already as an offset in
// its storage.
inline std::uint64_t OffsetIn(std::uint64_t addr, std::uint64_t base) { return addr >= base ? addr - base : addr; }

} // namespace SimBoard::LoaderFields
