// The line object's connect entries: the full connect before a single loader
// operation and the agent-only download, each the connect sequence with its
// own plan on this line.
#include "BurnConnect.h"
#include "BurnPreCheck.h"
#include "ConnectSequence.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::ParaArgs;

namespace {

// The line's port object, the command-line port, the check of what the
// connect will send (when given), then the plan; step names where it failed.
int ConnectLine(FlashOperation& line, ParaArgs& args, const Flows::ConnectPlan& plan, const char*& step,
                int (*check)(Flows::FlowLine&, const ParaArgs&) = nullptr) {
    step = "line check";
    if (const int ret = Flows::MakeLinePort(line, args)) return ret;
    line.ReCfgPortByCli(args);
    step = "image check";
    if (check) {
        if (const int ret = check(line, args)) return ret;
    }
    return Flows::Connect(line, args, plan, step);
}

} // namespace

int FlashOperation::TryConnect(ParaArgs& args) {
    const char* step = "";
    return ConnectLine(*this, args, Flows::FullConnectPlan, step, Flows::PreCheckConnect);
}

int FlashOperation::BurnAg(ParaArgs& args) {
    const char* step = "";
    if (const int ret = ConnectLine(*this, args, Flows::AgentOnlyPlan, step, Flows::PreCheckAgent))
        return Flows::EndLine(*this, args, "burnag", step, ret);
    tLineControl.CloseSer(args);
    Log().log("Burn OK!");
    return 0;
}

} // namespace BurnCore
