/*
 * Runs a ConnectPlan's steps in a fixed order: reset, port open, boot detection, trace set-up, an
 * optional agent download, the plan's loader sync, then the secure configuration and negotiation
 * when the plan names their texts. Before each step, `step` is set to its name, so a non-zero
 * return can be traced to the step that gave it.
 */
#include "ConnectSequence.h"

#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

int Connect(FlowLine& line, ParaArgs& args, const ConnectPlan& plan, const char*& step) {
    const auto& log = line.Log();
    // Only a plan that asks for it, with detection on, has the reset keep the port open;
    // AgentOnlyPlan with detect 1 is such a case.
    const bool resetHoldsPort = plan.resetOpensForDetection && args.detect != 0;
    if (resetHoldsPort) args.reset_detect_mod_stay_opened = 1;

    step = "board reset";
    if (const int ret = line.FlashOpResetBoard(args, plan.resetWay)) {
        log.logError(StrFormat(plan.failText, ret));
        // A reset that holds the port open leaves it open even on failure, whatever
        // closeOnResetFail says.
        if (plan.closeOnResetFail && !resetHoldsPort) line.CloseSer(args);
        return ret;
    }
    step = "port open";
    // The detect-mode pin pulse leaves the port open; an external or "dummy"
    // reset opens nothing, and detection needs the port.
    if (!resetHoldsPort || !args.ser->IsOpen())
        if (const int ret = line.OpenSer(args)) return ret;

    step = "boot detection";
    const int sel = line.BootSyncDetSelProc(args);
    // 0 means the agent still has to be downloaded, 1 goes straight to the loader sync, and
    // anything above 1 is returned as the failure code.
    if (sel > 1) {
        log.logError(plan.detectFailText);
        log.logError(StrFormat(plan.failText, sel));
        return sel;
    }
    line.SetTraceInfo(args);
    if (sel == 0) {
        step = "agent download";
        if (const int ret = line.TryAgDldOrSync(args, 0, plan.entry)) return ret;
    }
    step = "loader sync";
    if (plan.loaderSync == LoaderSync::Detect) {
        if (const int ret = line.TryAgDldOrSync(args, 1, plan.entry)) return ret;
    } else if (plan.loaderSync == LoaderSync::AgentBaud) {
        if (const int ret = line.LoaderSyncAtAgentBaud(args)) return ret;
    }
    // Plans with no secure texts end here; AgentOnlyPlan returns once the agent is running.
    if (!plan.loadSecFailText) return 0;

    step = "secure configuration";
    if (const int ret = line.LoadSecDldCfg(args)) {
        log.logError(StrFormat(plan.loadSecFailText, ret));
        line.CloseSer(args);
        return ret;
    }
    // Negotiation runs only when the secure configuration is supported and a negotiation is
    // pending; a secure failure always closes the port.
    if (line.ChkSecDldCfgSup() != 0 && line.ChkDldCtxNegoPend() == 1) {
        step = "secure negotiation";
        if (const int ret = line.LPCSecDldCtxNegoCall(args)) {
            log.logError(StrFormat(plan.negoFailText, ret));
            line.CloseSer(args);
            return ret;
        }
    }
    return 0;
}

} // namespace BurnCore::Flows
