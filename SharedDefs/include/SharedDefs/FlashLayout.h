#pragma once
// The AP and CP flash windows. Three values may be replaced by a
// configuration load; they are published together as one snapshot, so a line
// on another thread reads either the whole layout before a reload or the
// whole layout after it, never a mix. The sizes are those the board is told:
// whole MB, a remainder dropped when they are published, so that every
// window check (burn addresses, heads, overlaps, erases, reads) sees the
// flash the board will use.
#include <cstdint>

namespace SharedDefs {

constexpr uint32_t APFlashBaseAddr = 0x800000;
constexpr uint32_t CPFlashDefSize1M = 0x100000;
constexpr uint32_t APFlashMaxSizeDefault = 0x400000;
constexpr uint32_t CPFlashBaseAddrDefault = 0x8800000;
constexpr uint32_t CPFlashMaxSizeDefault = 0x100000;

// The three replaceable values.
struct FlashLayoutValues {
    uint32_t ap_flash_size = APFlashMaxSizeDefault;
    uint32_t cp_flash_size = CPFlashMaxSizeDefault;
    uint32_t cp_flash_base_addr = CPFlashBaseAddrDefault;

    bool operator==(const FlashLayoutValues&) const = default;
};

// The values in force now, all three from the same publication.
FlashLayoutValues CurrentFlashLayout();

// Change bits returned by ConstUpdateFromCfg.
constexpr int FlashChgApSize = 1;
constexpr int FlashChgCpSize = 2;
constexpr int FlashChgCpBase = 4;

// v with both sizes cut to whole MB, as the board is told them.
FlashLayoutValues ToldFlashLayout(const FlashLayoutValues& v);

// Publishes ToldFlashLayout(v) in one step; returns which values differ from
// those it replaced.
int ConstUpdateFromValues(const FlashLayoutValues& v);

// The three values of any record that has the integer fields ap_flash_size,
// cp_flash_size and cp_flash_base_addr, cut to 32 bits.
template <typename Record>
FlashLayoutValues FlashLayoutOf(const Record& args) {
    return FlashLayoutValues{static_cast<uint32_t>(args.ap_flash_size), static_cast<uint32_t>(args.cp_flash_size),
                             static_cast<uint32_t>(args.cp_flash_base_addr)};
}

template <typename Record>
int ConstUpdateFromCfg(const Record& args) {
    return ConstUpdateFromValues(FlashLayoutOf(args));
}

} // namespace SharedDefs
