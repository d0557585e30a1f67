#pragma once
// The loader command manager of one line: every exchange with the agent
// goes through MsgProcess (at most five sends, re-sends of damaged frames,
// the sequence number advanced once per exchange). Operations build cells,
// make fresh frame, reply and exchange records per exchange and call it;
// none of them loops on the port itself. All waits go through the clock.
//
// Operations read args.ser, the line's open port, and return result codes.
// Failures of the port, of files written and of absent arguments are raised
// to the line's command, which turns them into a code; only the preamble
// sync catches them itself.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoaderCalls/LpcLineParent.h"
#include "LoaderCalls/LpcOwner.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/ParaArgs.h"

namespace HostMsgs {
class PrRunTmCtlParaCls;
}

namespace LoaderCalls {

class LPCCmd;
class LPCRsp;
class LPCInfo;
class LPCMiscFetchCtx;
class LPCOptPara;
class LPCExtendCmdCell;
class ETCBurnExtImgIE;
class ETCErsEFStorIE;
class LPCMemEraseCell;

// Parameters of one external storage block read.
class ExtStorBlkRdCallMgr {
public:
    int ReadFrExtStor = 0;
    std::int64_t ExtStorNameLen = 0;
    std::string ExtStorNameStr;
    std::uint64_t RdOffSetAddr = 0;
    std::uint64_t RdSize = 0;
};

// One erase command: start and length.
using EraseStep = std::pair<std::uint64_t, std::uint64_t>;

// The pieces of a range, worked out one at a time while they are sent, so a
// long range costs no memory before its first command: an optional first
// piece of at most `first` bytes (made even when the range is empty), then
// pieces of at most `step` bytes up to the range's end.
class StepPlan {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = EraseStep;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = EraseStep;
        iterator() = default;
        EraseStep operator*() const { return {addr_, Len()}; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(const iterator& o) const;

    private:
        friend class StepPlan;
        std::uint64_t Len() const;
        bool AtEnd() const { return !firstDue_ && left_ == 0; }
        std::uint64_t addr_ = 0, left_ = 0, step_ = 0, first_ = 0;
        bool firstDue_ = false;
    };

    StepPlan(std::uint64_t addr, std::uint64_t len, std::uint64_t step, std::optional<std::uint64_t> first = {});
    iterator begin() const { return begin_; }
    iterator end() const { return {}; }

private:
    iterator begin_;
};

// The steps of an erase: the whole range for a chip erase, else a head step
// up to the next 64 KiB boundary (when addr is not on one, even for len 0)
// and then steps that never cross a boundary.
StepPlan PlanEraseSteps(std::uint64_t addr, std::uint64_t len, bool chipErase);
// Pieces of at most step bytes covering [addr, addr + len), in order.
StepPlan PlanPieces(std::uint64_t addr, std::uint64_t len, std::uint64_t step);

class LPCManage final : public LpcOwner {
public:
    static constexpr int MaxErrCount = 4;   // failed attempts before giving up
    static constexpr int MaxRspNoCount = 3; // attempts without one reply byte

    explicit LPCManage(LpcLineParent& parent, SharedDefs::Clock& clock = SharedDefs::SystemClock());

    LpcLineParent& tLineParent;
    std::string ModName;
    int SyncStat = 0;
    std::int64_t max_preamble_cnt = 16;

    // LpcOwner: the line's answers, forwarded.
    const std::string& GetModName() const override { return ModName; }
    SharedDefs::Clock& GetClock() override { return clock; }
    int ChkSecDldCfgSup() override { return tLineParent.ChkSecDldCfgSup(); }
    int ChkSecDldLastNegoSuc() override { return tLineParent.ChkSecDldLastNegoSuc(); }
    int ChkLastNegoRspSecMd() override { return tLineParent.ChkLastNegoRspSecMd(); }
    std::uint8_t GetSecCIDV() override { return tLineParent.GetLPCSecCIDV(); }
    std::uint8_t GetSecNCIDV() override { return tLineParent.GetLPCSecNCIDV(); }

    void SetLPCPara(const SharedDefs::ParaArgs& args);
    void ResetSyncStat();
    void SetSyncStat(int stat);
    int GetSyncStat() const { return SyncStat; }

    // The exchange loop; a stop (SharedDefs/UserBreak.h) ends it with
    // DownloadBreakError.
    int MsgProcess(SharedDefs::SerialPort& Ser, LPCCmd& Cmd, LPCRsp& Rsp, LPCInfo& Info);

    // Preamble sync.
    int LPCSyncProcess(const SharedDefs::ParaArgs& args);
    int LPCSyncProcessHandler(SharedDefs::SerialPort& ser);

    // Secure download negotiation.
    int LPCSecDldCtxNegoCall(const SharedDefs::ParaArgs& args, SecDldCtxLink& tFlashSecDldCtx);

    // Flash erase.
    int LPCFlashErase(const SharedDefs::ParaArgs& args);
    int LPCFlashEraseStep(const SharedDefs::ParaArgs& args, const LPCMemEraseCell& StepEraseCell);

    // Identity and device information.
    int LPCReadUUID(const SharedDefs::ParaArgs& args);
    int LPCMiscFetch(const SharedDefs::ParaArgs& args, LPCMiscFetchCtx& tMiscFetchCtx);

    // Memory.
    int LPCMemWr(const SharedDefs::ParaArgs& args);
    int LPCMemRd(const SharedDefs::ParaArgs& args);
    int LPCFlhBlk64KRd(const SharedDefs::ParaArgs& args);
    int LPCMemRdFlashTest(const SharedDefs::ParaArgs& args);
    int LPCExtStorRead(const SharedDefs::ParaArgs& args);
    int LPCExtStorBlk64KExtendRd(const SharedDefs::ParaArgs& args, const ExtStorBlkRdCallMgr& tExtStorBlkRdCallMgr);

    // eFuse.
    int LPCEFuseRead(const SharedDefs::ParaArgs& args);
    int LPCEFuseBurn(const SharedDefs::ParaArgs& args);

    // Burn triggers, burn status, reset.
    int LPCBurnOneTrig(const SharedDefs::ParaArgs& args);
    int LPCBurnOneExtTrig(const SharedDefs::ParaArgs& args, const LPCOptPara& tLPCOptPara);
    int LPCGetBurnStat(const SharedDefs::ParaArgs& args);
    int LPCSysReset(const SharedDefs::ParaArgs& args);

    // Extended commands.
    int LPCExtendCmdProc(const SharedDefs::ParaArgs& args, LPCExtendCmdCell& tCmdCell);
    int LPCETCSetTermMd(const SharedDefs::ParaArgs& args);
    int LPCETCBurnExtImgTrig(const SharedDefs::ParaArgs& args, ETCBurnExtImgIE& tBurnExtImgIE);
    int LPCETCEraseEFStor(const SharedDefs::ParaArgs& args);
    int LPCETCEFStorErsStep(const SharedDefs::ParaArgs& args, ETCErsEFStorIE& tETCErsEFStorIE);
    int LPCETCRunTmCfg(const SharedDefs::ParaArgs& args, HostMsgs::PrRunTmCtlParaCls& tPrRunTmCtl);
    int LPCTurnSecDld(const SharedDefs::ParaArgs& args);

private:
    // MsgProcess's sends and receptions, up to the reply it keeps.
    int ExchangeLoop(SharedDefs::SerialPort& Ser, LPCCmd& Cmd, LPCRsp& Rsp, LPCInfo& Info);

    SharedDefs::Clock& clock;
};

} // namespace LoaderCalls
