#pragma once
// The burn flows of a line: the whole-set burn and its image sequence, the
// flash-specific lists, one image by type, flex images chosen by chip id,
// external storage images, the single image-type burn, and the chip-id fetch
// and wrap-call answer they share. Each works on the command's own copy of
// the parameters and answers a result code. The line object's Burn, BurnOne
// and WCLTryChkChocFlxChipId run the entries on the line itself
// (LineOps.cpp); the rest are the steps those entries take.
#include <string>
#include <utility>

#include "FlowLine.h"
#include "SharedDefs/Bytes.h"

namespace LoaderCalls {
class LPCMiscFetchCtx;
}

namespace BurnCore::Flows {

// Whole-set burn and its image phase.
int Burn(FlowLine& line, SharedDefs::ParaArgs& args);
int DownloadBurn(FlowLine& line, SharedDefs::ParaArgs& args);

// The flash-specific lists: they route the CP system image into the CP or
// the AP flash.
int DldBurnFlashSpecIMGS(FlowLine& line, SharedDefs::ParaArgs& args);
int DldBurnCpFlhSpecIMGS(FlowLine& line, SharedDefs::ParaArgs& args);
int DldBurnApFlhSpecIMGS(FlowLine& line, SharedDefs::ParaArgs& args);

// Single image-type burn and its routes.
int BurnOne(FlowLine& line, SharedDefs::ParaArgs& args);
int DownloadBurnOne(FlowLine& line, SharedDefs::ParaArgs& args);
int DldBurnFlxChocOne(FlowLine& line, SharedDefs::ParaArgs& args);
// (result code, 1 when the image lies on an external storage).
std::pair<int, int> ChkExtStorLocatedImg(FlowLine& line, const SharedDefs::ParaArgs& args);
int DownldBurnExtImgOne(FlowLine& line, SharedDefs::ParaArgs& args);

// Chip id and wrap-call answers.
int FetchCIdLpcCall(FlowLine& line, SharedDefs::ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx);
void UpdateWrapCallRsp(FlowLine& line, SharedDefs::ParaArgs& args, const std::string& rspstr);
int WCLTryChkChocFlxChipId(FlowLine& line, SharedDefs::ParaArgs& args);
int PreChkFlxChocChipId(FlowLine& line, SharedDefs::ParaArgs& args);

} // namespace BurnCore::Flows
