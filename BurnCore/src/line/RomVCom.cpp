/*
 * Finds the USB vendor id behind a Linux tty by following its sysfs device link to the USB
 * interface and reading the parent's idVendor, and tells whether an id is one the ROM port check
 * accepts.
 */
#include "line/RomVCom.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace BurnCore {

namespace fs = std::filesystem;

std::optional<int> TtyUsbVendorId(const std::string& devPath, const std::string& sysClassTty) {
    // This throwing overload raises a filesystem error when devPath does not resolve.
    const std::string name = fs::canonical(devPath).filename().string();
    const fs::path device = fs::path(sysClassTty) / name / "device";
    std::error_code ec;
    const fs::path iface = fs::canonical(device, ec);
    if (ec) throw std::runtime_error("no device entry for " + name);
    std::ifstream in(iface.parent_path() / "idVendor");
    std::string text;
    if (!(in >> text)) return std::nullopt;
    // The text is parsed as hex; "1a2b" gives 0x1A2B.
    return std::stoi(text, nullptr, 16);
}

bool IsRomVComVendor(int vid) { return vid == 0x6E2F || vid == 0x05C6; }

} // namespace BurnCore
