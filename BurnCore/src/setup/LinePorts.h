#pragma once
// The ports a line's board hangs on: the main port and the assist port of
// the line's number in a parameter record. What a line knows of its board
// (agent running, board reset, loader sync, negotiation) holds only for the
// board on these ports.
#include <cstdint>
#include <set>
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

struct LinePorts {
    std::string port;         // "" when the line has none configured
    std::string snd_ass_port; // "" when the line has no assist port
    bool operator==(const LinePorts&) const = default;
};

// The configured ports of line lineid in args (both empty for a line
// without a record).
LinePorts PortsOfLine(const SharedDefs::ParaArgs& args, std::int64_t lineid);

// The lines configured in before or in after whose ports differ between the
// two; every line of after when there is no before.
std::set<std::int64_t> LinesOnOtherPorts(const SharedDefs::ParaArgs* before, const SharedDefs::ParaArgs& after);

} // namespace BurnCore
