// A fixed port list for tests and snapshots.
#include <utility>

#include "setup/PortEnumerator.h"

namespace BurnCore {

StaticPortEnumerator::StaticPortEnumerator(std::vector<PortEntry> ports)
    : entries(std::move(ports)) {}

void StaticPortEnumerator::SetPorts(std::vector<PortEntry> ports) {
    std::lock_guard<std::mutex> lk(mu);
    entries = std::move(ports);
}

std::vector<PortEntry> StaticPortEnumerator::ListPorts() {
    std::lock_guard<std::mutex> lk(mu);
    return entries;
}

} // namespace BurnCore
