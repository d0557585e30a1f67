#pragma once
// A fixed port list for tests, replaceable at any time.
#include <mutex>
#include <utility>
#include <vector>

#include "setup/PortEnumerator.h"

namespace BurnCore {

class StaticPortEnumerator : public PortEnumerator {
public:
    explicit StaticPortEnumerator(std::vector<PortEntry> ports = {}) : entries(std::move(ports)) {}
    void SetPorts(std::vector<PortEntry> ports) {
        std::lock_guard lk(mu);
        entries = std::move(ports);
    }
    std::vector<PortEntry> ListPorts() override {
        std::lock_guard lk(mu);
        return entries;
    }

private:
    std::mutex mu;
    std::vector<PortEntry> entries;
};

} // namespace BurnCore
