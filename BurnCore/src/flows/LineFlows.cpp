/*
 * Adapts one FlashOperation to the FlowLine interface the flows are written against, so a flow can
 * drive a line without knowing the operation's members. Nearly every method is a one-line forward,
 * either to the operation itself or to one of its parts: the line control for port and board
 * state, the secure-download context, the loader-call manager or the download manager. The two
 * image lookups go to the process-wide BurnCore lookups instead of the line. PortPresent asks the
 * file system directly.
 */
#include "flows/LineFlows.h"

#include <filesystem>
#include <system_error>

#include "Download/TraceSwitches.h"
#include "BurnCore/ImageLookups.h"
#include "LoaderCalls/LpcTrace.h"
#include "line/FlashOperation.h"
#include "line/ImageDld.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;

const Journal::CModLog& LineFlows::Log() { return op.Log(); }
ImgPtr LineFlows::GetImgInfoByIdx(std::size_t idx) { return BurnCore::GetImgInfoByIdx(idx); }
ImgPtr LineFlows::GetGLImgInfoByType(const std::string& imgtype) { return BurnCore::GetGLImgInfoByType(imgtype); }
void LineFlows::CallChildImageLock() { op.CallChildImageLock(); }
void LineFlows::CallChildImageUnLock() { op.CallChildImageUnLock(); }
void LineFlows::LineOpSnap(const std::string& opName) { op.LineOpSnap(opName); }
int LineFlows::GetAgDownloadStatus() { return op.GetAgDownloadStatus(); }
void LineFlows::SetBoardStatusNotReset() { op.tLineControl.SetBoardStatus(BoardStatusNotReset); }
void LineFlows::UpdateStatAfterReset() { op.UpdateStatAfterReset(); }
bool LineFlows::PrepLineSer(ParaArgs& args) { return op.PrepLineSer(args); }
void LineFlows::ReCfgPortByCli(ParaArgs& args) { op.tLineControl.ReCfgPortByCli(args); }
// The serial handle comes from args.ser, which must be set: this method, DLDPreSync and
// TryDownloadForm all dereference it without a check.
int LineFlows::FlashOpResetBoard(ParaArgs& args, int way) { return op.FlashOpResetBoard(args, *args.ser, way); }
int LineFlows::OpenSer(ParaArgs& args) { return op.tLineControl.OpenSer(args); }
void LineFlows::CloseSer(ParaArgs& args) { op.tLineControl.CloseSer(args); }
int LineFlows::BootSyncDetSelProc(ParaArgs& args) { return op.BootSyncDetSelProc(args); }
// The loader-call layer and the download layer both take their trace settings from the same args,
// so one call from a flow sets both.
void LineFlows::SetTraceInfo(const ParaArgs& args) {
    LoaderCalls::SetTraceInfo(args);
    Download::SetTraceInfo(args);
}
int LineFlows::TryAgDldOrSync(ParaArgs& args, int sel, const char* entry) {
    return op.TryAgDldOrSync(args, sel, entry);
}
int LineFlows::LoaderSyncAtAgentBaud(ParaArgs& args) { return op.LoaderSyncAtAgentBaud(args); }
int LineFlows::TryConnect(ParaArgs& args) { return op.TryConnect(args); }
int LineFlows::LoadSecDldCfg(ParaArgs& args) { return op.tSecDldCtx.LoadSecDldCfg(args); }
int LineFlows::ChkSecDldCfgSup() { return op.tSecDldCtx.ChkSecDldCfgSup(); }
int LineFlows::ChkDldCtxNegoPend() { return op.tSecDldCtx.ChkDldCtxNegoPend(); }
int LineFlows::ChkLastNegoRspSecMd() { return op.tSecDldCtx.ChkLastNegoRspSecMd(); }
int LineFlows::LPCSecDldCtxNegoCall(ParaArgs& args) { return op.tLPCMgr.LPCSecDldCtxNegoCall(args, op.tSecDldCtx); }
// This method, the two after it and TryDownloadForm each build an ImageDld from the record at the
// moment of the call, so no wrapper is kept here between calls.
void LineFlows::DLDStatInit(const ImgPtr& rec) { op.tDLDMgr.DLDStatInit(ImageDld(rec)); }
void LineFlows::SetDLDFail(const ImgPtr& rec, int errv) { op.tDLDMgr.SetDLDFail(ImageDld(rec), errv); }
void LineFlows::SetDLDSkip(const ImgPtr& rec) { op.tDLDMgr.SetDLDSkip(ImageDld(rec)); }
int LineFlows::DLDPreSync(ParaArgs& args) { return op.tDLDMgr.DLDPreSync(*args.ser); }
int LineFlows::TryDownloadForm(ParaArgs& args, const ImgPtr& rec, std::uint32_t imgid) {
    return op.tDLDMgr.TryDownloadForm(*args.ser, ImageDld(rec), imgid);
}
int LineFlows::GetDldMgrLastErr() { return op.tDLDMgr.GetLastError(); }
int LineFlows::LPCBurnOneTrig(const ParaArgs& args) { return op.tLPCMgr.LPCBurnOneTrig(args); }
int LineFlows::LPCBurnOneExtTrig(const ParaArgs& args, const LoaderCalls::LPCOptPara& opt) {
    return op.tLPCMgr.LPCBurnOneExtTrig(args, opt);
}
int LineFlows::LPCETCBurnExtImgTrig(const ParaArgs& args, LoaderCalls::ETCBurnExtImgIE& ie) {
    return op.tLPCMgr.LPCETCBurnExtImgTrig(args, ie);
}
int LineFlows::LPCGetBurnStat(const ParaArgs& args) { return op.tLPCMgr.LPCGetBurnStat(args); }
int LineFlows::LPCMiscFetch(const ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) {
    return op.tLPCMgr.LPCMiscFetch(args, ctx);
}
// The device node (or the link naming it) still exists: a pulled USB adapter
// takes its node with it.
bool LineFlows::PortPresent(const std::string& name) {
    std::error_code ec;
    // The error_code overload never throws, so a node that cannot be checked reads as absent, the
    // same as one that is gone. Because exists follows a link, a link left pointing at a removed
    // node also answers false.
    return std::filesystem::exists(name, ec);
}

} // namespace BurnCore::Flows
