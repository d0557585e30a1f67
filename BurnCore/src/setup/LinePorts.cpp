/*
 * Finds the lines whose ports differ between two parameter records. It collects every line id that
 * either record configures, then keeps the ids whose main and assist port pair, looked up in each
 * record, is not equal.
 */
#include "setup/LinePorts.h"

#include "SetupArgs/LineConfig.h"

namespace BurnCore {

namespace {

void AddConfiguredLines(const SharedDefs::ParaArgs& args, std::set<std::int64_t>& ids) {
    if (!args.lineconfig) return;
    for (const auto& line : args.lineconfig->tLineList)
        if (line && line->idx) ids.insert(*line->idx);
}

} // namespace

LinePorts PortsOfLine(const SharedDefs::ParaArgs& args, std::int64_t lineid) {
    const auto line = args.lineconfig ? args.lineconfig->FindLine(lineid) : nullptr;
    if (!line) return {};
    return {line->port, line->snd_ass_port};
}

std::set<std::int64_t> LinesOnOtherPorts(const SharedDefs::ParaArgs* before, const SharedDefs::ParaArgs& after) {
    std::set<std::int64_t> ids;
    if (before) AddConfiguredLines(*before, ids);
    AddConfiguredLines(after, ids);
    std::set<std::int64_t> moved;
    for (const auto id : ids)
        if (!before || PortsOfLine(*before, id) != PortsOfLine(after, id)) moved.insert(id);
    return moved;
}

} // namespace BurnCore
