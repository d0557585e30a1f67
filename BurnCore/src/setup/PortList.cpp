// list_com and FindCom.
#include "setup/PortList.h"

#include "setup/Startup.h"
#include "setup/Utilities.h"
#include "BurnCore/PortFilter.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

// Each port is probed at the moment of listing, so "busy" reflects that instant. An empty plist
// gives the header, "No useful port!" and a blank line.
std::vector<std::string> ListComLines(const std::vector<PortEntry>& plist) {
    std::vector<std::string> lines{"----- useful serial port list ------------------------"};
    if (plist.empty()) lines.emplace_back("No useful port!");
    for (const auto& entry : plist) {
        const bool free = SharedDefs::ProbePortFree(entry.device);
        lines.push_back(SharedDefs::StrFormat(free ? "- Port : %s" : "- Port : %s, busy",
                                              entry.device.c_str()));
    }
    lines.emplace_back("");
    return lines;
}

void list_com(const std::vector<PortEntry>& plist) {
    for (const auto& line : ListComLines(plist)) Log().log(line);
}

// The match is an exact string comparison against each entry's device text. An empty port list is
// logged and returns 0, the same result as a port not found.
int FindCom(const std::string& port, PortEnumerator& ports) {
    auto present = ports.ListPorts();
    if (present.empty()) {
        Log().log("No useful port!");
        return 0;
    }
    for (const auto& entry : present)
        if (entry.device == port) return 1;
    return 0;
}

// Start-up runs first. The search then uses a fresh system enumeration rather than the start-up
// snapshot plist.
int FindCom(const SharedDefs::ParaArgs& args) {
    EnsureStarted();
    return FindCom(args.port, *MakeSystemPortEnumerator());
}

} // namespace BurnCore
