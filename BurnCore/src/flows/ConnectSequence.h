#pragma once
// The connect sequence of a line: board reset, port open, boot detection,
// trace set-up, agent download, loader sync, secure configuration and
// negotiation. The line's full connect, the whole-set burn, the single
// image-type burn and the agent-only download all run it; what sets them
// apart is data, one ConnectPlan each (below).
#include "FlowLine.h"

namespace BurnCore::Flows {

// How the loader is reached once the agent runs.
enum class LoaderSync {
    None,      // not at all: the agent download alone
    Detect,    // the loader-sync step of TryAgDldOrSync, with its own baud switch
    AgentBaud, // the agent baud switch, then the preamble sync (LoaderSyncAtAgentBaud)
};

// What sets one connect apart from the others; the defaults are the burns'.
struct ConnectPlan {
    // 0 resets as configured, 1 forces a reset.
    int resetWay = 0;
    // Logged with the code after a failed reset and after a failed detection.
    const char* failText = "Burn Failed(0x%x)";
    // Logged before failText on a failed detection.
    const char* detectFailText = "BootSyncDetSelProc Failed";
    bool closeOnResetFail = false;
    // With detect not 0: the reset is asked to leave the port open for the
    // detection, keeps it open when it fails, and the open step runs only
    // when the port is not open.
    bool resetOpensForDetection = false;
    // The connect named in the agent download's version-mismatch line.
    const char* entry = "TryAgDldOrSync";
    LoaderSync loaderSync = LoaderSync::Detect;
    // "... %d" and "... 0x%x" of the secure configuration and negotiation;
    // nullptr: neither runs.
    const char* loadSecFailText = nullptr;
    const char* negoFailText = nullptr;
};

// The whole-set burn.
inline constexpr ConnectPlan WholeBurnPlan{.loadSecFailText = "DownloadBurn LoadSecDldCfg fail %d",
                                           .negoFailText = "DownloadBurn SecDldCtx negotiate fail 0x%x"};
// The single image-type burn.
inline constexpr ConnectPlan OneBurnPlan{.closeOnResetFail = true,
                                         .loadSecFailText = "DownloadBurnOne LoadSecDldCfg fail %d",
                                         .negoFailText = "DownloadBurnOne SecDldCtx negotiate fail 0x%x"};
// The agent-only download (BurnAg): a forced reset, the agent download with
// its loader-sync fall-back, nothing secure.
inline constexpr ConnectPlan AgentOnlyPlan{
    .resetWay = 1, .closeOnResetFail = true, .resetOpensForDetection = true, .loaderSync = LoaderSync::None};
// The full connect before a single loader operation (TryConnect).
inline constexpr ConnectPlan FullConnectPlan{.failText = "TryConnect failed(0x%x)",
                                             .detectFailText = "BootSyncDetSelProc failed",
                                             .entry = "TryConnect",
                                             .loaderSync = LoaderSync::AgentBaud,
                                             .loadSecFailText = "TryConnect LoadSecDldCfg fail %d",
                                             .negoFailText = "TryConnect SecDldCtx negotiate fail 0x%x"};

// Runs the plan's steps on a line whose port object args.ser is made and
// named. 0 with the port open and the agent running (synced as the plan
// says); otherwise the failing step's code, with `step` naming the step and
// the port closed where the step's failure closes it.
int Connect(FlowLine& line, SharedDefs::ParaArgs& args, const ConnectPlan& plan, const char*& step);

} // namespace BurnCore::Flows
