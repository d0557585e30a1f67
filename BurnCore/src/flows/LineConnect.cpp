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
// connect will send (when given), then the plan.
int ConnectLine(FlashOperation& line, ParaArgs& args, const Flows::ConnectPlan& plan,
                int (*check)(Flows::FlowLine&, const ParaArgs&) = nullptr) {
    if (const int ret = Flows::MakeLinePort(line, args)) return ret;
    line.ReCfgPortByCli(args);
    if (check) {
        if (const int ret = check(line, args)) return Flows::EndLine(line, args, "burnag", "image check", ret);
    }
    const char* step = "";
    return Flows::Connect(line, args, plan, step);
}

} // namespace

int FlashOperation::TryConnect(ParaArgs& args) { return ConnectLine(*this, args, Flows::FullConnectPlan); }

int FlashOperation::BurnAg(ParaArgs& args) {
    if (const int ret = ConnectLine(*this, args, Flows::AgentOnlyPlan, Flows::PreCheckAgent)) return ret;
    tLineControl.CloseSer(args);
    Log().log("Burn OK!");
    return 0;
}

} // namespace BurnCore
