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

// The first address past the 32-bit logical address space: every window
// ends at or before it.
constexpr std::uint64_t kAddressSpaceEnd = std::uint64_t{1} << 32;

// A flash window: the logical addresses from base up to end, end excluded.
// Ends are reckoned in 64 bits, so that a window or a range past 4 GiB is
// seen as such and never wraps back onto low addresses.
struct FlashWindow {
    const char* name = ""; // "AP" or "CP"
    std::uint64_t base = 0, end = 0;

    bool Empty() const { return end <= base; }
    bool Holds(std::uint64_t addr) const { return addr >= base && addr < end; }
    // The whole range from addr, len bytes, lies in the window (an empty
    // range at its end included); a negative address or length never does.
    bool HoldsRange(std::int64_t addr, std::int64_t len) const {
        return addr >= 0 && len >= 0 && static_cast<std::uint64_t>(addr) >= base &&
               static_cast<std::uint64_t>(addr) + static_cast<std::uint64_t>(len) <= end;
    }
    // The two windows share an address.
    bool Meets(const FlashWindow& other) const {
        return !Empty() && !other.Empty() && base < other.end && other.base < end;
    }
    bool EndsWithin32Bits() const { return end <= kAddressSpaceEnd; }
};

// The AP and CP windows of v, its sizes taken as given: for the windows the
// board uses, pass published values or ToldFlashLayout(v).
FlashWindow ApWindow(const FlashLayoutValues& v);
FlashWindow CpWindow(const FlashLayoutValues& v);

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
