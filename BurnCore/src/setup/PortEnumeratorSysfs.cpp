// The USB vendor id behind a tty device, from sysfs: /sys/class/tty/<name>/
// device leads to the USB interface, whose parent USB device holds idVendor.
#include <fstream>

#include "setup/PortEnumerator.h"

namespace BurnCore {

namespace fs = std::filesystem;

std::optional<TtyDeviceInfo> ReadTtyDeviceInfo(const std::string& devicePath,
                                               const fs::path& sysRoot) {
    std::error_code ec;
    fs::path device = fs::canonical(devicePath, ec); // /dev/serial/by-id/... -> /dev/ttyACM0
    if (ec) return std::nullopt;
    fs::path behind = fs::canonical(sysRoot / "class" / "tty" / device.filename() / "device", ec);
    if (ec) return std::nullopt;

    fs::path top = fs::canonical(sysRoot, ec);
    if (ec) return std::nullopt;
    for (fs::path dir = behind; dir != top && dir.has_relative_path(); dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec)) continue;
        std::ifstream in(dir / "idVendor");
        unsigned long vid = 0;
        if (!(in >> std::hex >> vid) || vid > 0xFFFF) return std::nullopt;
        return TtyDeviceInfo{static_cast<std::uint16_t>(vid)};
    }
    return TtyDeviceInfo{};
}

} // namespace BurnCore
