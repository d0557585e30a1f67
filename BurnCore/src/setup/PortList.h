#pragma once
// The port listing of the command line ("list_com") and the presence test of
// a line's port.
#include <string>
#include <vector>

#include "setup/PortEnumerator.h"

namespace BurnCore {

// The lines list_com logs for the ports of plist: a header, one line per port
// ("- Port : <device>" when it could be taken now, "- Port : <device>, busy"
// when not) or "No useful port!", and an empty line. A port held by a line is
// reported busy without being opened (SharedDefs::ProbePortFree).
std::vector<std::string> ListComLines(const std::vector<PortEntry>& plist);

// Logs ListComLines(plist) at info level; plist is the start-up snapshot.
void list_com(const std::vector<PortEntry>& plist);

// FindCom (BurnCore/PortFilter.h) on the ports that lister sees now.
int FindCom(const std::string& port, PortEnumerator& ports);

} // namespace BurnCore
