#pragma once
// The flash sizes the agent's header carries when the tool makes that header
// itself (no agent head file is configured). The header is made after the
// board was reset and detected, so a size its field cannot hold is refused
// before the connect instead, naming the key, its value and the field's range.
// Commands and configurations that make no such header are not refused: a
// layout that only the run-time record or the flash windows use may be
// larger.
#include "FlowLine.h"

namespace BurnCore::Flows {

// secureConfig: the connect runs the secure configuration, which makes an
// agent header of its own when bl1_sec_dld_support is 1. A refusal logs one
// line "image check: ..." and answers ParameterError.
int PreCheckAgentHeadSizes(FlowLine& line, const SharedDefs::ParaArgs& args, bool secureConfig);

} // namespace BurnCore::Flows
