#pragma once
// The AP and CP flash windows. Three values may be replaced by a configuration
// load; they are atomics so that lines on other threads read them whole.
#include <atomic>
#include <cstdint>

namespace SharedDefs {

constexpr uint32_t APFlashBaseAddr = 0x800000;
constexpr uint32_t CPFlashDefSize1M = 0x100000;
constexpr uint32_t APFlashMaxSizeDefault = 0x400000;
constexpr uint32_t CPFlashBaseAddrDefault = 0x8800000;
constexpr uint32_t CPFlashMaxSizeDefault = 0x100000;

extern std::atomic<uint32_t> APFlashMaxSize;
extern std::atomic<uint32_t> CPFlashBaseAddr;
extern std::atomic<uint32_t> CPFlashMaxSize;

// The three replaceable values as one plain record.
struct FlashLayoutValues {
    uint32_t ap_flash_size = APFlashMaxSizeDefault;
    uint32_t cp_flash_size = CPFlashMaxSizeDefault;
    uint32_t cp_flash_base_addr = CPFlashBaseAddrDefault;
};

// Change bits returned by ConstUpdateFromCfg.
constexpr int FlashChgApSize = 1;
constexpr int FlashChgCpSize = 2;
constexpr int FlashChgCpBase = 4;

// Takes the three values from any record that has the integer fields
// ap_flash_size, cp_flash_size and cp_flash_base_addr; returns which changed.
int ConstUpdateFromValues(const FlashLayoutValues& v);

template <typename Record>
int ConstUpdateFromCfg(const Record& args) {
    return ConstUpdateFromValues(FlashLayoutValues{static_cast<uint32_t>(args.ap_flash_size),
                                                   static_cast<uint32_t>(args.cp_flash_size),
                                                   static_cast<uint32_t>(args.cp_flash_base_addr)});
}

// The values in force now.
FlashLayoutValues CurrentFlashLayout();

} // namespace SharedDefs
