#pragma once
// What a line takes from its surroundings: the clock every pause and port
// read runs on, the factory of its port objects, and the path of the top
// configuration file in use (handed to the external reset command). The
// tool uses the defaults; tests hand in a manual clock and fake ports.
#include <functional>
#include <string>

#include "SharedDefs/Clock.h"
#include "SharedDefs/SerialPort.h"

namespace BurnCore {

struct LineEnv {
    SharedDefs::Clock* clock = &SharedDefs::SystemClock();
    SharedDefs::PortFactory factory = SharedDefs::MakeSerialPort;
    // Empty function: the configuration service's current file.
    std::function<std::string()> topCfgFile;
    // Where the ROM USB port look-up finds the device tree of tty devices.
    std::string sysClassTty = "/sys/class/tty";
};

} // namespace BurnCore
