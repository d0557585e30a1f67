#include "SharedDefs/FlashLayout.h"

namespace SharedDefs {

std::atomic<uint32_t> APFlashMaxSize{APFlashMaxSizeDefault};
std::atomic<uint32_t> CPFlashBaseAddr{CPFlashBaseAddrDefault};
std::atomic<uint32_t> CPFlashMaxSize{CPFlashMaxSizeDefault};

int ConstUpdateFromValues(const FlashLayoutValues& v) {
    int changed = 0;
    if (v.ap_flash_size != APFlashMaxSize.load()) {
        APFlashMaxSize.store(v.ap_flash_size);
        changed |= FlashChgApSize;
    }
    if (v.cp_flash_size != CPFlashMaxSize.load()) {
        CPFlashMaxSize.store(v.cp_flash_size);
        changed |= FlashChgCpSize;
    }
    if (v.cp_flash_base_addr != CPFlashBaseAddr.load()) {
        CPFlashBaseAddr.store(v.cp_flash_base_addr);
        changed |= FlashChgCpBase;
    }
    return changed;
}

FlashLayoutValues CurrentFlashLayout() {
    return FlashLayoutValues{APFlashMaxSize.load(), CPFlashMaxSize.load(), CPFlashBaseAddr.load()};
}

} // namespace SharedDefs
