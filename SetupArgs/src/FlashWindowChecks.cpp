#include "FlashWindowChecks.h"

#include <optional>
#include <vector>

#include "CfgLoadLog.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"

namespace SetupArgs {

using SharedDefs::FlashWindow;
using SharedDefs::LayoutOrigin;
using SharedDefs::StrFormat;
using SharedDefs::WindowRefusal;

namespace {

unsigned long long U(uint64_t v) { return static_cast<unsigned long long>(v); }

std::string Hex(int64_t v) {
    return v < 0 ? StrFormat("-0x%llx", 0ULL - static_cast<unsigned long long>(v)) : StrFormat("0x%llx", U(v));
}

// A value sent to the board and published as a 32-bit word: one that does
// not fit would be cut to another.
bool Fits32Bits(int64_t value, const LayoutOrigin& at) {
    if (value >= 0 && static_cast<uint64_t>(value) < SharedDefs::kAddressSpaceEnd) return true;
    RefuseConfig(StrFormat("invalid config, %s value %s does not fit 32 bits", at.Line().c_str(), Hex(value).c_str()),
                 StrFormat("give %s a value from 0 to 0xffffffff", at.fix.c_str()));
    return false;
}

// What is wrong with the windows, in the order a reader mends them: none
// when they can be published. The AP flash is always in use (the agent's
// header carries its size, every main image goes there): it needs a window
// of at least 1 MB. A window past 4 GiB holds addresses no 32-bit word can
// carry to the board. An address in both windows would be burned to
// whichever flash the window test meets first.
std::optional<WindowRefusal::Fault> WindowFault(const FlashWindow& ap, const FlashWindow& cp) {
    if (ap.Empty()) return WindowRefusal::Fault::NoApWindow;
    if (!ap.EndsWithin32Bits()) return WindowRefusal::Fault::ApPast4GiB;
    if (!cp.EndsWithin32Bits()) return WindowRefusal::Fault::CpPast4GiB;
    if (ap.Meets(cp)) return WindowRefusal::Fault::Overlap;
    return std::nullopt;
}

// The remedy of overlapping windows offers only CP bases whose window then
// ends within 32 bits.
std::string OverlapRemedy(const FlashValues& v, const FlashWindow& ap, const FlashWindow& cp) {
    const uint64_t cpSize = cp.end - cp.base;
    std::vector<std::string> places;
    if (ap.end + cpSize <= SharedDefs::kAddressSpaceEnd) places.push_back(StrFormat("0x%llx or above", U(ap.end)));
    if (cpSize <= ap.base) places.push_back(StrFormat("0x%llx or below", U(ap.base - cpSize)));
    std::string remedy = StrFormat("make %s smaller", v.apSize.fix.c_str());
    if (places.empty()) return remedy + ", so that the windows do not meet";
    std::string where = places[0];
    for (std::size_t i = 1; i < places.size(); ++i) where += " or " + places[i];
    return StrFormat("give %s %s, so that the windows do not meet, or ", v.cpBase.fix.c_str(), where.c_str()) + remedy;
}

// The one place a layout is refused for its windows: the line and its
// remedy are said from the record, which is noted with them.
int RefuseWindows(const FlashValues& v, const WindowRefusal& w) {
    const FlashWindow &ap = w.ap, &cp = w.cp;
    const char* const past = "ends past 4 GiB, the end of the 32-bit address space";
    const std::string cpWindow = StrFormat("the CP flash window 0x%llx-0x%llx (%s %s, %s %s)", U(cp.base), U(cp.end),
                                           v.cpBase.name.c_str(), Hex(v.cp_flash_base_addr).c_str(),
                                           v.cpSize.name.c_str(), Hex(v.cp_flash_size).c_str());
    std::string line, remedy;
    switch (w.fault) {
    case WindowRefusal::Fault::NoApWindow:
        line = StrFormat("invalid config, %s value %s leaves no AP flash window: flash sizes are used in whole MB",
                         v.apSize.Line().c_str(), Hex(v.ap_flash_size).c_str());
        remedy = StrFormat("give %s the AP flash's size in whole MB (0x400000 for 4 MB)", v.apSize.fix.c_str());
        break;
    case WindowRefusal::Fault::ApPast4GiB:
        line = StrFormat("invalid config, %s value %s: the AP flash window 0x%llx-0x%llx %s", v.apSize.Line().c_str(),
                         Hex(v.ap_flash_size).c_str(), U(ap.base), U(ap.end), past);
        remedy = StrFormat("give %s 0x%llx or less", v.apSize.fix.c_str(), U(SharedDefs::kAddressSpaceEnd - ap.base));
        break;
    case WindowRefusal::Fault::CpPast4GiB:
        line = StrFormat("invalid config, %s: %s %s", v.cpBase.scope.c_str(), cpWindow.c_str(), past);
        remedy = StrFormat("give %s 0x%llx or below, or make %s smaller", v.cpBase.fix.c_str(),
                           U(SharedDefs::kAddressSpaceEnd - (cp.end - cp.base)), v.cpSize.fix.c_str());
        break;
    case WindowRefusal::Fault::Overlap:
        line = StrFormat("invalid config, %s: %s overlaps the AP flash window 0x%llx-0x%llx (%s %s)",
                         v.cpBase.scope.c_str(), cpWindow.c_str(), U(ap.base), U(ap.end), v.apSize.name.c_str(),
                         Hex(v.ap_flash_size).c_str());
        remedy = OverlapRemedy(v, ap, cp);
        break;
    }
    ParaLog().logError(line);
    SharedDefs::NoteConfigRefusal(line, remedy, SharedDefs::ParameterError, w);
    return SharedDefs::ParameterError;
}

} // namespace

LayoutOrigin LayoutOriginOf(const CfgRecords& r, const char* key, const std::string& productPart) {
    return SharedDefs::OriginOfLayoutValue(r.storage_cfg.stor_cfg_src, r.package_info.selinfo.selected_product, key,
                                           productPart);
}

FlashValues FlashValuesOf(const CfgRecords& r) {
    const StorageCfg& sc = r.storage_cfg;
    return {sc.ap_flash_size,
            sc.cp_flash_size,
            sc.cp_flash_base_addr,
            LayoutOriginOf(r, "ap_flash_size", SharedDefs::ProductFlashSize("ap_flash")),
            LayoutOriginOf(r, "cp_flash_size", SharedDefs::ProductFlashSize("cp_flash")),
            LayoutOriginOf(r, "cp_flash_base_addr", "storage cp_flash base")};
}

FlashValues FlashKeyValues(int64_t ap_flash_size, int64_t cp_flash_size, int64_t cp_flash_base_addr) {
    const auto key = [](const char* name) { return SharedDefs::OriginOfLayoutValue(SharedDefs::StorFrIniCfgSrc, "", name, ""); };
    return {ap_flash_size, cp_flash_size, cp_flash_base_addr, key("ap_flash_size"), key("cp_flash_size"),
            key("cp_flash_base_addr")};
}

int CheckFlashWindows(const FlashValues& v) {
    if (!Fits32Bits(v.ap_flash_size, v.apSize) || !Fits32Bits(v.cp_flash_size, v.cpSize) ||
        !Fits32Bits(v.cp_flash_base_addr, v.cpBase))
        return SharedDefs::ParameterError;
    const SharedDefs::FlashLayoutValues told = SharedDefs::ToldFlashLayout(SharedDefs::FlashLayoutOf(v));
    const FlashWindow ap = SharedDefs::ApWindow(told), cp = SharedDefs::CpWindow(told);
    if (const auto fault = WindowFault(ap, cp)) return RefuseWindows(v, WindowRefusal{*fault, ap, cp});
    return 0;
}

} // namespace SetupArgs
