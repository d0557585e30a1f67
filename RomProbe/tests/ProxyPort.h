#pragma once
// A port object that forwards every call to a port the test keeps, so a test
// can hand a factory's caller a port and still look at it afterwards.
#include <memory>

#include "TestSupport/PortBases.h"

namespace RomProbeTest {

class ProxyPort final : public TestSupport::ForwardingPort {
public:
    explicit ProxyPort(std::shared_ptr<SharedDefs::SerialPort> to) : to(std::move(to)) {}

private:
    SharedDefs::SerialPort& Target() const override { return *to; }
    std::shared_ptr<SharedDefs::SerialPort> to;
};

} // namespace RomProbeTest
