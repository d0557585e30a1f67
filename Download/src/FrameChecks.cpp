/*
 * Tells a global-reset frame apart: it returns 1, and logs, only when the bytes equal the
 * four-byte marker exactly.
 */
#include "Download/FrameChecks.h"

#include <algorithm>
#include <array>

#include "DldLog.h"

namespace Download {

int IsGlobalReset(const std::string& modName, std::span<const std::uint8_t> data) {
    static constexpr std::array<std::uint8_t, 4> marker{0x2B, 0x02, 0xD3, 0xEE};
    // Length counts too, so a shorter, longer or empty read gives 0.
    if (!std::ranges::equal(data, marker)) return 0;
    ModLogOf(modName).log("GlobalReset");
    return 1;
}

} // namespace Download
