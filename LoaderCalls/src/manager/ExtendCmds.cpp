/*
 * Sends extended commands. Each public method packs its own payload into an LPCExtendCmdCell with
 * a sub-command code and hands it to LPCExtendCmdProc. That method runs one LpcTransExtendCmd
 * exchange and, on success, stores the reply bytes back into the cell. Of the callers shown, only
 * the run-time configuration reads those reply bytes back, parsing and verifying them.
 */
#include "Exchange.h"
#include "HostMsgs/RunTmCtl.h"
#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/SecSwitchCells.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::StrFormat;

int LPCManage::LPCExtendCmdProc(const SharedDefs::ParaArgs& args, LPCExtendCmdCell& tCmdCell) {
    Exchange ex(*this, args, LpcTransExtendCmd);
    ex.SetData(tCmdCell.to_bytes());
    int Ret = ex.Run();
    if (Ret == 0) {
        // When the reply has no data field, an empty byte string is stored. Callers can then read
        // the response bytes without checking whether any came back.
        tCmdCell.SaveRspBytes(ex.HasData() ? ex.Data() : SharedDefs::Bytes());
        return 0;
    }
    // A NACK with this one error code is returned as the code itself, so callers can tell it
    // apart. Any other failure, including other NACKs, is returned unchanged.
    if (Ret == NACK && ex.Rsp.NackErrorCode == static_cast<std::uint32_t>(SharedDefs::LPCTurnSecDldEFuseChkError)) {
        Ret = SharedDefs::LPCTurnSecDldEFuseChkError;
        MgrLog(ModName).log(StrFormat("NackErrorCode LPCTurnSecDldEFuseChkError  0x%x", Ret));
    }
    return Ret;
}

int LPCManage::LPCETCSetTermMd(const SharedDefs::ParaArgs& args) {
    LPCExtendCmdCell cell(LpcETCSwtRstToPwDn);
    ETCTermMdCell mode;
    mode.SetTermMdType(args.termode_v);
    cell.AssignDataBytes(mode.to_bytes());
    return LPCExtendCmdProc(args, cell);
}

int LPCManage::LPCETCBurnExtImgTrig(const SharedDefs::ParaArgs& args, ETCBurnExtImgIE& tBurnExtImgIE) {
    LPCExtendCmdCell cell(LpcETCBurnExtImg);
    cell.AssignDataBytes(tBurnExtImgIE.to_bytes());
    return LPCExtendCmdProc(args, cell);
}

// A successful exchange is not yet a success. The result is whatever VerifyPrRunTmCtlRst says
// about the parsed reply.
int LPCManage::LPCETCRunTmCfg(const SharedDefs::ParaArgs& args, HostMsgs::PrRunTmCtlParaCls& tPrRunTmCtl) {
    const auto& log = MgrLog(ModName);
    LPCExtendCmdCell cell(LpcETCRunTmCfg);
    cell.AssignDataBytes(tPrRunTmCtl.to_bytes());
    log.logDebug("LPCETCRunTmCfg start       \t\t\t******");
    if (const int Ret = LPCExtendCmdProc(args, cell); Ret != 0) {
        log.logError(StrFormat("LPCETCRunTmCfg message ret %x       \t\t\t******", Ret));
        return Ret;
    }
    log.logDebug("LPCETCRunTmCfg message success       \t\t\t******");
    HostMsgs::PrRunTmCtlResultCls result;
    result.from_bytes(cell.GetRspBytes());
    const int Ret = result.VerifyPrRunTmCtlRst();
    log.logDebug(StrFormat("LPCETCRunTmCfg VerifyPrRunTmCtlRst %x       \t\t\t******", Ret));
    return Ret;
}

// The four secure-download settings go into the payload in the order Assign takes them.
int LPCManage::LPCTurnSecDld(const SharedDefs::ParaArgs& args) {
    LPCExtendCmdCell cell(LpcETCTurnSecDld);
    LPCTurnSecDldCell sec;
    sec.Assign(args.turn_blsecdld_cfg_or_test, args.turn_blsecdld_limit_incult, args.test_bl_secdld_type,
               args.test_bl_secdld_delay);
    cell.AssignDataBytes(sec.to_bytes());
    return LPCExtendCmdProc(args, cell);
}

} // namespace LoaderCalls
