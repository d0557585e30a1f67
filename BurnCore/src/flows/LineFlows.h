/*
 * Declares the FlowLine implementation backed by one FlashOperation. It holds only a reference to
 * that operation and adds no state of its own, so each answer reflects the operation's state at
 * the moment of the call. It must not outlive the operation it was given. Because its member is a
 * reference, it can be copied but not assigned.
 */
#pragma once
// The line object's answers to its flows: each FlowLine call goes to the
// line's own control, managers and connect steps.
#include "flows/FlowLine.h"

namespace BurnCore {
class FlashOperation;
}

namespace BurnCore::Flows {

// Marked final, so every FlowLine call made through it lands in the forwarding bodies of
// LineFlows.cpp, and no subclass can override them again.
class LineFlows final : public FlowLine {
public:
    explicit LineFlows(FlashOperation& op) : op(op) {}

    const Journal::CModLog& Log() override;
    ImgPtr GetImgInfoByIdx(std::size_t idx) override;
    ImgPtr GetGLImgInfoByType(const std::string& imgtype) override;
    void CallChildImageLock() override;
    void CallChildImageUnLock() override;
    void LineOpSnap(const std::string& opName) override;
    int GetAgDownloadStatus() override;
    void SetBoardStatusNotReset() override;
    void UpdateStatAfterReset() override;
    bool PrepLineSer(SharedDefs::ParaArgs& args) override;
    void ReCfgPortByCli(SharedDefs::ParaArgs& args) override;
    int FlashOpResetBoard(SharedDefs::ParaArgs& args, int way) override;
    int OpenSer(SharedDefs::ParaArgs& args) override;
    void CloseSer(SharedDefs::ParaArgs& args) override;
    int BootSyncDetSelProc(SharedDefs::ParaArgs& args) override;
    void SetTraceInfo(const SharedDefs::ParaArgs& args) override;
    // dld_sync_mux_sel and entry are passed through unchanged; what they select is decided by the
    // operation's own TryAgDldOrSync.
    int TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel, const char* entry) override;
    int LoaderSyncAtAgentBaud(SharedDefs::ParaArgs& args) override;
    int TryConnect(SharedDefs::ParaArgs& args) override;
    int LoadSecDldCfg(SharedDefs::ParaArgs& args) override;
    int ChkSecDldCfgSup() override;
    int ChkDldCtxNegoPend() override;
    int ChkLastNegoRspSecMd() override;
    int LPCSecDldCtxNegoCall(SharedDefs::ParaArgs& args) override;
    void DLDStatInit(const ImgPtr& imginfo) override;
    void SetDLDFail(const ImgPtr& imginfo, int errv) override;
    void SetDLDSkip(const ImgPtr& imginfo) override;
    int DLDPreSync(SharedDefs::ParaArgs& args) override;
    int TryDownloadForm(SharedDefs::ParaArgs& args, const ImgPtr& imginfo, std::uint32_t imgid) override;
    int GetDldMgrLastErr() override;
    int LPCBurnOneTrig(const SharedDefs::ParaArgs& args) override;
    int LPCBurnOneExtTrig(const SharedDefs::ParaArgs& args, const LoaderCalls::LPCOptPara& opt) override;
    int LPCETCBurnExtImgTrig(const SharedDefs::ParaArgs& args, LoaderCalls::ETCBurnExtImgIE& ie) override;
    int LPCGetBurnStat(const SharedDefs::ParaArgs& args) override;
    int LPCMiscFetch(const SharedDefs::ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) override;
    bool PortPresent(const std::string& name) override;

private:
    // Not owned: whoever passes the operation in keeps it alive, and nothing here releases it.
    FlashOperation& op;
};

} // namespace BurnCore::Flows
