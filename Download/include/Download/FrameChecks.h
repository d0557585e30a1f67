#pragma once
// The frame checks: the CRC-8 of the 24-bit length and the length word are
// the shared ones (the loader frames use the very same functions), and the
// chip's global-reset marker that may arrive where an answer is expected.
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/FrameCrc.h"

namespace Download {

using SharedDefs::CalLenWithCrc8;
using SharedDefs::crc8;

// 1 when data is exactly 2B 02 D3 EE (and "GlobalReset" is logged under
// modName), else 0; no search inside longer data.
int IsGlobalReset(const std::string& modName, std::span<const std::uint8_t> data);

} // namespace Download
