#pragma once
// What the burn flows and single operations ask of their line: the connect
// steps, the serial line control, the download and loader managers, the
// image lock and the command's image set. The line object (FlashOperation)
// answers itself; tests answer with a recording fake, so
// every flow's call order, log lines and port handling can be checked
// without a board.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "setup/ImageSet.h"
#include "Journal/LogMgr.h"
#include "SharedDefs/ParaArgs.h"

namespace LoaderCalls {
class LPCOptPara;
class ETCBurnExtImgIE;
class LPCMiscFetchCtx;
} // namespace LoaderCalls

namespace BurnCore::Flows {

class FlowLine {
public:
    virtual ~FlowLine() = default;

    // The line's logger (its ModName).
    virtual const Journal::CModLog& Log() const = 0;

    // ---- Shared image set --------------------------------------------------
    virtual ImgPtr GetImgInfoByIdx(std::size_t idx) = 0;
    virtual ImgPtr GetGLImgInfoByType(const std::string& imgtype) = 0;

    // ---- Line ----------------------------------------------------------------
    virtual void CallChildImageLock() = 0;
    virtual void CallChildImageUnLock() = 0;
    virtual void LineOpSnap(const std::string& op) = 0;
    virtual int GetAgDownloadStatus() = 0;
    // After a loader system reset: board status not reset, then the agent
    // status and the loader sync state cleared.
    virtual void SetBoardStatusNotReset() = 0;
    virtual void UpdateStatAfterReset() = 0;
    // A new, closed port object in args.ser (args.baud, args.msg_waittime),
    // named after the port of line number args.LineId (or the command line's
    // port) and args.port set to it; false, with the object unnamed and a
    // line naming the line logged, when that line has no port.
    virtual bool PrepLineSer(SharedDefs::ParaArgs& args) = 0;

    // ---- Connect steps ---------------------------------------------------------
    virtual void ReCfgPortByCli(SharedDefs::ParaArgs& args) = 0;
    // way 0 resets as configured, 1 forces a reset.
    virtual int FlashOpResetBoard(SharedDefs::ParaArgs& args, int way) = 0;
    // 0, ComOpenFailErr after logging the port's failure, or ParameterError;
    // a refusing port raises nothing out of it.
    virtual int OpenSer(SharedDefs::ParaArgs& args) = 0;
    virtual void CloseSer(SharedDefs::ParaArgs& args) = 0;
    virtual int BootSyncDetSelProc(SharedDefs::ParaArgs& args) = 0;
    // The trace switches of the loader and the download protocols.
    virtual void SetTraceInfo(const SharedDefs::ParaArgs& args) = 0;
    // entry: the connect that runs the step, named in its version-mismatch line.
    virtual int TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel, const char* entry) = 0;
    virtual int LoaderSyncAtAgentBaud(SharedDefs::ParaArgs& args) = 0;
    virtual int TryConnect(SharedDefs::ParaArgs& args) = 0;

    // ---- Secure download context ---------------------------------------------
    virtual int LoadSecDldCfg(SharedDefs::ParaArgs& args) = 0;
    virtual int ChkSecDldCfgSup() = 0;
    virtual int ChkDldCtxNegoPend() = 0;
    virtual int ChkLastNegoRspSecMd() = 0;
    virtual int LPCSecDldCtxNegoCall(SharedDefs::ParaArgs& args) = 0;

    // ---- Download manager -----------------------------------------------------
    virtual void DLDStatInit(const ImgPtr& imginfo) = 0;
    virtual void SetDLDFail(const ImgPtr& imginfo, int errv) = 0;
    virtual void SetDLDSkip(const ImgPtr& imginfo) = 0;
    virtual int DLDPreSync(SharedDefs::ParaArgs& args) = 0;
    virtual int TryDownloadForm(SharedDefs::ParaArgs& args, const ImgPtr& imginfo, std::uint32_t imgid) = 0;
    // The system error the download manager recorded when one of its
    // exchanges ended with an exception (the port layer's errno), else 0.
    virtual int GetDldMgrLastErr() = 0;

    // ---- Loader command manager (the burn flows' calls) -----------------------
    virtual int LPCBurnOneTrig(const SharedDefs::ParaArgs& args) = 0;
    virtual int LPCBurnOneExtTrig(const SharedDefs::ParaArgs& args, const LoaderCalls::LPCOptPara& opt) = 0;
    virtual int LPCETCBurnExtImgTrig(const SharedDefs::ParaArgs& args, LoaderCalls::ETCBurnExtImgIE& ie) = 0;
    virtual int LPCGetBurnStat(const SharedDefs::ParaArgs& args) = 0;
    virtual int LPCMiscFetch(const SharedDefs::ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) = 0;

    // ---- Device presence --------------------------------------------------------
    // Whether a serial device of that name is present now.
    virtual bool PortPresent(const std::string& name) = 0;
};

} // namespace BurnCore::Flows
