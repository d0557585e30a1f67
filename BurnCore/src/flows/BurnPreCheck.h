#pragma once
// What a burn checks before its first byte goes to the board, so that a slip
// in the configuration refuses the burn with nothing sent instead of failing
// it halfway: every image file it will send (present, a regular readable
// file, not empty, of the size a configured head file announces), the key
// files the generation of its headers will sign with, the flash-specific
// lists, the storage each image goes to, and the flash sizes of an agent
// header the tool makes (AgentHeadSizes.h). A refusal logs one line naming
// the file, the key, the list or the storage ("image check: ...") and
// answers a code; the flows keep their own checks where they make them. A
// flash image whose burn address lies outside every flash window would land
// in the board's RAM: refused, naming its section and key; one that starts
// inside a window and runs past its end is refused too. The board burns to
// the address the image's header carries: for a pre-made head file that is
// the head's, checked in its place (a burnaddr naming another is refused),
// and what the burn would refuse in such a head (its body against it) is
// found here. The images of a whole-set burn must not overlap on a flash.
#include "FlowLine.h"

namespace BurnCore::Flows {

// The whole-set burn: the agent, the main images not skipped, and the CP
// system image where the lists send it.
int PreCheckBurn(FlowLine& line, const SharedDefs::ParaArgs& args);
// The single image-type burn of args.imgtype, not skipped: the agent and
// that image.
int PreCheckBurnOne(FlowLine& line, const SharedDefs::ParaArgs& args);
// The agent-only download: the agent.
int PreCheckAgent(FlowLine& line, const SharedDefs::ParaArgs& args);
// The full connect before a single loader operation: the agent header's
// flash sizes (AgentHeadSizes.h).
int PreCheckConnect(FlowLine& line, const SharedDefs::ParaArgs& args);

} // namespace BurnCore::Flows
