#include "SharedDefs/FlashLayout.h"

#include <mutex>

#include "SharedDefs/SentFields.h"

namespace SharedDefs {

namespace {

// A plain copy behind a lock: three words are copied in no time, and readers
// and the rare writer then always agree on one whole layout.
std::mutex gLayoutMu;
FlashLayoutValues gLayout;

} // namespace

FlashLayoutValues ToldFlashLayout(const FlashLayoutValues& v) {
    constexpr uint32_t wholeMb = ~static_cast<uint32_t>(kFlashMb - 1);
    return FlashLayoutValues{v.ap_flash_size & wholeMb, v.cp_flash_size & wholeMb, v.cp_flash_base_addr};
}

FlashWindow ApWindow(const FlashLayoutValues& v) {
    return {"AP", APFlashBaseAddr, std::uint64_t{APFlashBaseAddr} + v.ap_flash_size};
}

FlashWindow CpWindow(const FlashLayoutValues& v) {
    return {"CP", v.cp_flash_base_addr, std::uint64_t{v.cp_flash_base_addr} + v.cp_flash_size};
}

int ConstUpdateFromValues(const FlashLayoutValues& given) {
    const FlashLayoutValues v = ToldFlashLayout(given);
    std::lock_guard<std::mutex> lk(gLayoutMu);
    int changed = 0;
    if (v.ap_flash_size != gLayout.ap_flash_size) changed |= FlashChgApSize;
    if (v.cp_flash_size != gLayout.cp_flash_size) changed |= FlashChgCpSize;
    if (v.cp_flash_base_addr != gLayout.cp_flash_base_addr) changed |= FlashChgCpBase;
    gLayout = v;
    return changed;
}

FlashLayoutValues CurrentFlashLayout() {
    std::lock_guard<std::mutex> lk(gLayoutMu);
    return gLayout;
}

} // namespace SharedDefs
