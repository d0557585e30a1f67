// Which lines a reload moves to another board: those whose main or assist
// port differs between the record the lines ran on and the new one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "setup/LinePorts.h"
#include "SetupArgs/LineConfig.h"

namespace {

using BurnCore::LinesOnOtherPorts;
using Ports = std::map<std::int64_t, std::pair<std::string, std::string>>; // line: main, assist

SharedDefs::ParaArgs Record(const Ports& ports) {
    SharedDefs::ParaArgs a;
    a.lineconfig = std::make_shared<SetupArgs::LineConfig>();
    for (const auto& [n, p] : ports) {
        auto line = std::make_shared<SetupArgs::LinePara>();
        line->idx = n;
        line->port = p.first;
        line->snd_ass_port = p.second;
        a.lineconfig->AddLine(line);
    }
    return a;
}

TEST(LinePorts, ALineMovesWhenEitherOfItsPortsChanges) {
    struct Case {
        const char* name;
        Ports before, after;
        std::set<std::int64_t> moved;
    };
    const Case cases[] = {
        {"nothing changed", {{0, {"A", "X"}}, {1, {"B", ""}}}, {{0, {"A", "X"}}, {1, {"B", ""}}}, {}},
        {"main port", {{0, {"A", ""}}, {1, {"B", ""}}}, {{0, {"C", ""}}, {1, {"B", ""}}}, {0}},
        {"assist port", {{0, {"A", "X"}}}, {{0, {"A", "Y"}}}, {0}},
        {"two lines swap boards", {{0, {"A", ""}}, {1, {"B", ""}}}, {{0, {"B", ""}}, {1, {"A", ""}}}, {0, 1}},
        {"line added and line dropped", {{0, {"A", ""}}, {1, {"B", ""}}}, {{0, {"A", ""}}, {2, {"B", ""}}}, {1, 2}},
        // Numbers, not positions: line 3 keeps its port though line 2 goes.
        {"by number", {{2, {"A", ""}}, {3, {"B", ""}}}, {{3, {"B", ""}}}, {2}},
    };
    for (const auto& c : cases) {
        const auto before = Record(c.before);
        EXPECT_EQ(LinesOnOtherPorts(&before, Record(c.after)), c.moved) << c.name;
    }
}

TEST(LinePorts, WithoutARecordBeforeEveryLineMoves) {
    EXPECT_EQ(LinesOnOtherPorts(nullptr, Record({{0, {"A", ""}}, {5, {"B", "X"}}})), (std::set<std::int64_t>{0, 5}));
    EXPECT_TRUE(LinesOnOtherPorts(nullptr, SharedDefs::ParaArgs{}).empty());
}

} // namespace
