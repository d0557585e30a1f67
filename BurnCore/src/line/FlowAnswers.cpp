// The line's answers to its flows (flows/FlowLine.h) that go to its parts:
// the command's image set, the serial line control, the secure download
// context and the download and loader managers.
#include <filesystem>
#include <system_error>

#include "Download/TraceSwitches.h"
#include "LoaderCalls/LpcTrace.h"
#include "line/FlashOperation.h"
#include "line/ImageDld.h"

namespace BurnCore {

using SharedDefs::ParaArgs;

// With a command image set, lookups go to that set; otherwise they go to the shared lists. The
// BurnCore:: qualifier is needed because an unqualified call would resolve to this member of the
// same name.
ImgPtr FlashOperation::GetImgInfoByIdx(std::size_t idx) {
    return cmdImages ? ImgInfoByIdx(*cmdImages, idx) : BurnCore::GetImgInfoByIdx(idx);
}
ImgPtr FlashOperation::GetGLImgInfoByType(const std::string& imgtype) {
    return cmdImages ? GLImgInfoByType(*cmdImages, imgtype) : BurnCore::GetGLImgInfoByType(imgtype);
}

void FlashOperation::SetBoardStatusNotReset() { tLineControl.SetBoardStatus(BoardStatusNotReset); }
void FlashOperation::ReCfgPortByCli(ParaArgs& args) { tLineControl.ReCfgPortByCli(args); }
// Uses the three-argument overload with the port taken from args.ser, so args.ser must be set.
int FlashOperation::FlashOpResetBoard(ParaArgs& args, int way) { return FlashOpResetBoard(args, *args.ser, way); }
int FlashOperation::OpenSer(ParaArgs& args) { return tLineControl.OpenSer(args); }
void FlashOperation::CloseSer(ParaArgs& args) { tLineControl.CloseSer(args); }
// Both trace modules read their switches from the same record.
void FlashOperation::SetTraceInfo(const ParaArgs& args) {
    LoaderCalls::SetTraceInfo(args);
    Download::SetTraceInfo(args);
}

int FlashOperation::LoadSecDldCfg(ParaArgs& args) { return tSecDldCtx.LoadSecDldCfg(args); }
int FlashOperation::ChkDldCtxNegoPend() { return tSecDldCtx.ChkDldCtxNegoPend(); }
// Passes the line's own secure context, so the loader manager reads the signature and word through
// it and writes the negotiation outcome back into it.
int FlashOperation::LPCSecDldCtxNegoCall(ParaArgs& args) { return tLPCMgr.LPCSecDldCtxNegoCall(args, tSecDldCtx); }

// Each call wraps the record in a new ImageDld. The manager can still match calls for one record,
// because every adapter of that record answers the same Identity.
void FlashOperation::DLDStatInit(const ImgPtr& rec) { tDLDMgr.DLDStatInit(ImageDld(rec)); }
void FlashOperation::SetDLDFail(const ImgPtr& rec, int errv) { tDLDMgr.SetDLDFail(ImageDld(rec), errv); }
void FlashOperation::SetDLDSkip(const ImgPtr& rec) { tDLDMgr.SetDLDSkip(ImageDld(rec)); }
// This call and TryDownloadForm dereference args.ser without a check.
int FlashOperation::DLDPreSync(ParaArgs& args) { return tDLDMgr.DLDPreSync(*args.ser); }
int FlashOperation::TryDownloadForm(ParaArgs& args, const ImgPtr& rec, std::uint32_t imgid) {
    return tDLDMgr.TryDownloadForm(*args.ser, ImageDld(rec), imgid);
}
int FlashOperation::GetDldMgrLastErr() { return tDLDMgr.GetLastError(); }

int FlashOperation::LPCBurnOneTrig(const ParaArgs& args) { return tLPCMgr.LPCBurnOneTrig(args); }
int FlashOperation::LPCBurnOneExtTrig(const ParaArgs& args, const LoaderCalls::LPCOptPara& opt) {
    return tLPCMgr.LPCBurnOneExtTrig(args, opt);
}
int FlashOperation::LPCETCBurnExtImgTrig(const ParaArgs& args, LoaderCalls::ETCBurnExtImgIE& ie) {
    return tLPCMgr.LPCETCBurnExtImgTrig(args, ie);
}
int FlashOperation::LPCGetBurnStat(const ParaArgs& args) { return tLPCMgr.LPCGetBurnStat(args); }
int FlashOperation::LPCMiscFetch(const ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) {
    return tLPCMgr.LPCMiscFetch(args, ctx);
}

// The device node (or the link naming it) still exists: a pulled USB adapter
// takes its node with it.
bool FlashOperation::PortPresent(const std::string& name) {
    // With the error_code overload, a failure to stat the path gives false instead of a throw.
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

} // namespace BurnCore
