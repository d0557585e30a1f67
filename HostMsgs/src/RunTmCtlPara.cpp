/*
 * Copies the association parameters on args into a run-time configuration record. It returns
 * ParameterError when args has no transfer-parameter object. When the run-time enable is 0 it
 * returns 0 and leaves the record untouched. Flash sizes are converted and range-checked before
 * anything is stored, so a refusal leaves the record as it was. Chip and board fields are copied
 * only when the low bit of their enable is set.
 */
#include "HostMsgs/RunTmCtlPara.h"

#include "HostMsgsLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SentFields.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

namespace HostMsgs {

int GetPrRunTmCtlPara(const SharedDefs::ParaArgs& args, PrRunTmCtlParaCls& rec) {
    if (!args.tTransPara) {
        Log().logError("GetPrRunTmCtlPara args.tTransPara attr not exist");
        return SharedDefs::ParameterError;
    }
    const SharedDefs::TrAssoParaClass& A = args.tTransPara->GetAssoPara();
    const std::int64_t pr_runtime_ctrl_en = A.GetRunTMCtrlEn();
    if (pr_runtime_ctrl_en == 0) {
        Log().logDebug("GetPrRunTmCtlPara pr_runtime_ctrl_en not enabled");
        return 0;
    }
    Log().logDebug("GetPrRunTmCtlPara pr_runtime_ctrl_en enabled");
    const std::int64_t chip_ctl_para_en = A.GetChipCtlParaEn();
    std::int64_t apMb = 0, cpMb = 0;
    if (chip_ctl_para_en & 1) {
        // Sizes in bytes become whole MB; a size the field cannot hold is
        // refused rather than sent cut (the load refuses it already; a
        // record made by other means is checked here).
        apMb = A.GetAPFlhSize() >> SharedDefs::kFlashMbShift;
        // The shift drops any remainder: 0x400000 bytes become 4 MB and 0x180000 becomes 1.
        cpMb = A.GetCPFlhSize() >> SharedDefs::kFlashMbShift;
        if (!SharedDefs::kApFlhSzField.Holds(apMb) || !SharedDefs::kCpFlhSzField.Holds(cpMb)) {
            Log().logError(SharedDefs::StrFormat(
                "GetPrRunTmCtlPara flash size out of range: ap 0x%llx, cp 0x%llx bytes",
                static_cast<long long>(A.GetAPFlhSize()), static_cast<long long>(A.GetCPFlhSize())));
            return SharedDefs::ParameterError;
        }
    }
    // The run-time enable is stored as read, so 2 stays 2, while the element setters keep only bit
    // 0.
    rec.SetRunTmCtlEn(pr_runtime_ctrl_en);
    rec.SetChipCtlParaEn(chip_ctl_para_en);
    if (chip_ctl_para_en & 1) {
        rec.GetChipCtl().SetAPFlhSize(apMb);
        rec.GetChipCtl().SetCPFlhSize(cpMb);
        rec.GetChipCtl().SetVerifyFlhSzNeed(A.GetVerifyFlhSzNeed());
    }
    const std::int64_t board_ctl_para_en = A.GetBoardCtlParaEn();
    // The board enable is stored even when its low bit is clear; only the board fields are
    // skipped.
    rec.SetBoardCtlParaEn(board_ctl_para_en);
    if (board_ctl_para_en & 1) {
        BoardCtlParaCls& board = rec.GetBoardCtl();
        board.SetPwrIO18Or33(A.GetIOVol18Or33());
        board.GetExfFlhDldCtl().SetExtFlhFreqSeq(A.GetExtFlhFreqSeq());
        board.GetExfFlhDldCtl().SetExtFlhDldCtl(A.GetExtFlhPwrCtlNeed(), A.GetExtFlhPwrCtlGpio(),
                                                A.GetExtFlhPctlGpioLvl());
    }
    return 0;
}

} // namespace HostMsgs
