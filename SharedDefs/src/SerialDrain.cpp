// Waiting for a port's written bytes to go out, within a time limit.
#include <cerrno>

#include <algorithm>

#include "SerialPortInternal.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs::detail {

void DrainWithin(const std::string& portName, const std::function<std::size_t()>& queued, int baud,
                 Seconds limit, Clock& clock) {
    // The deadline is fixed once, so sleeps and queued() calls all count against limit; a zero
    // limit still checks the queue once before timing out.
    const Seconds deadline = clock.Now() + limit;
    for (;;) {
        const std::size_t left = queued();
        if (left == 0) return;
        const Seconds rest = deadline - clock.Now();
        if (rest <= Seconds::zero())
            throw SerialPortError(StrFormat("drain timeout on %s: %zu bytes still unsent after %.3f s",
                                            portName.c_str(), left, limit.count()),
                                  ETIMEDOUT);
        const Seconds onWire(static_cast<double>(left) * 10.0 / baud);
        // E.g. 100 bytes at 9600 baud take about 0.104 s, cut to 50 ms; one byte at 115200 baud is
        // raised to 1 ms; rest caps the last sleep at the deadline.
        clock.SleepFor(std::min({std::clamp(onWire, Seconds(0.001), Seconds(0.05)), rest}));
    }
}

} // namespace SharedDefs::detail
