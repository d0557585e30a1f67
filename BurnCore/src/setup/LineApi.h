#pragma once
// What the command front end and the tool-setup layer need of the production
// line and of one device line. The front end runs every device command
// through the per-line frame (copy, line check, lookup, non-waiting claim,
// operation, release) against these two interfaces; the parameter load asks
// the production line whether lines are busy and resets their download
// states. The production line and its line workers implement them.
//
// Every operation answers an integer result code (SharedDefs/ErrorCodes.h). An
// operation may also throw; the frame turns that into the command's "except"
// result and always releases the claimed line.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "BurnCore/LineStatus.h"
#include "setup/ImageSet.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// One device line (the line worker): one method per device operation, each
// run on the command's own parameter copy.
class FlashLineApi {
public:
    virtual ~FlashLineApi() = default;

    virtual std::int64_t GetLineId() const = 0;

    // The image set taken with the command's parameter copy: while the
    // command runs, the line looks its images up there, so a reload in the
    // middle of a burn takes effect for the next command only. Null: the set
    // installed at each look-up. Lines without image look-ups ignore it.
    virtual void SetCmdImages(ImageListsPtr images) { (void)images; }

    // Run with the claim held, before the command's operation: what the line
    // knows of its board holds for the board on the command's ports only. A
    // command on other ports, or the first one after a reload moved the line
    // (ProductLineApi::MarkLinesMoved), starts the line afresh. Lines that
    // keep no board state ignore it.
    virtual void TakeBoardOf(const SharedDefs::ParaArgs& args) { (void)args; }

    // Burn and connection.
    virtual int Burn(SharedDefs::ParaArgs& args) = 0;
    virtual int BurnOne(SharedDefs::ParaArgs& args) = 0;
    virtual int BurnAg(SharedDefs::ParaArgs& args) = 0;
    virtual int DoQueryAgDld(SharedDefs::ParaArgs& args, SharedDefs::QueryAgDldClass& tQueryAgDld) = 0;
    virtual int DoRst2DldBootProc(SharedDefs::ParaArgs& args) = 0;
    virtual int IdleSyncDetect(SharedDefs::ParaArgs& args) = 0;

    // Memory, flash and external storage.
    virtual int MemRead(SharedDefs::ParaArgs& args) = 0;
    virtual int MemWrite(SharedDefs::ParaArgs& args) = 0;
    virtual int ExtStorRead(SharedDefs::ParaArgs& args) = 0;
    virtual int ExtFlhErase(SharedDefs::ParaArgs& args) = 0;
    virtual int FlashErase(SharedDefs::ParaArgs& args) = 0;

    // Board control.
    virtual int TurnSecDld(SharedDefs::ParaArgs& args) = 0;
    virtual int SysReset(SharedDefs::ParaArgs& args) = 0;
    virtual int SetTermMode(SharedDefs::ParaArgs& args) = 0;
    virtual int ExecRunTmCfg(SharedDefs::ParaArgs& args) = 0;
    virtual int FlashUUIDRd(SharedDefs::ParaArgs& args) = 0;

    // eFuse. The dump of an eFuse image file is no line operation: it needs
    // no line (see EfuseDump.h).
    virtual int EfuseRead(SharedDefs::ParaArgs& args) = 0;
    virtual int EfuseBurn(SharedDefs::ParaArgs& args) = 0;

    // Wrap-call operations; they write the response bytes of
    // args.tWrapCallCtx.
    virtual int FetchChipID(SharedDefs::ParaArgs& args) = 0;
    virtual int FetchFbDevVer(SharedDefs::ParaArgs& args) = 0;
    virtual int WCLTryChkChocFlxChipId(SharedDefs::ParaArgs& args) = 0;
};

// The registry of device lines (one line per id, made on first use) with its
// claim protocol and the status calls. A claim never waits: a busy line is
// refused at once.
//
// Every call takes the production line's line-list lock inside. Callers may
// hold the global lock (global lock, then line-list lock, then image lock),
// never the line-list lock or the image lock. The image lock is no part of
// this interface: it is ToolState's, so that it outlives any production line
// installed (see ToolState::ImgLock).
class ProductLineApi : public ProductLineHost {
public:
    virtual ~ProductLineApi() = default;

    // The line with that id, created on first use; null when it cannot be had.
    virtual std::shared_ptr<FlashLineApi> GetLineById(std::int64_t LineId) = 0;
    // 0 when claimed; LineBusyError when the line is busy or the claim fails.
    virtual int TryLockLine(FlashLineApi& tLine) = 0;
    // Releases a claimed line; failures are absorbed and answered with a code.
    virtual int UnLockLine(FlashLineApi& tLine) = 0;

    // GetPLStat and GetBusyLineSet: BurnCore/LineStatus.h.
    // Resets every line's download states; refuses (with its own log line)
    // while a line is busy.
    virtual void ResetDldStat() = 0;
    // Resets the download states of the lines that are not busy.
    virtual void ResetDldStatIdleLines() = 0;
    // A reload gave these lines other ports: each forgets its board at its
    // next command (a command running now goes on undisturbed). Ids without
    // a line are passed over.
    virtual void MarkLinesMoved(const std::set<std::int64_t>& lineids) = 0;

    // The host's status calls (BurnCore/LineStatus.h) ask these; none
    // creates, claims or waits for a line.
    virtual std::optional<int> GetLineDldStat(std::int64_t lineid, std::int64_t idx) = 0;
    virtual std::optional<int> GetLineDldErrV(std::int64_t lineid, std::int64_t idx) = 0;
    virtual std::uint64_t GetLineDldProcSize(std::int64_t lineid) = 0;
    virtual std::int64_t GetLineDldTotalSize(std::int64_t lineid) = 0;
    virtual std::int64_t GetLineBatchDldTotalSize(std::int64_t lineid) = 0;
    virtual std::optional<int> GetLineDetStat(std::int64_t lineid) = 0;
    virtual std::optional<SharedDefs::Bytes> GetLineATResetRsp(std::int64_t lineid) = 0;
    // Download sizes that a burn on the line would send, added into
    // args.tdldinfo; 0 when the line does not exist.
    virtual int GetLineDldInfo(std::int64_t lineid, SharedDefs::ParaArgs& args) = 0;
    // Sizes of every configured image, added into args.tdldinfo.
    virtual int GetGlbImgDldInfo(SharedDefs::ParaArgs& args) = 0;

    // Package commands, run with the global lock held by the caller.
    virtual int Pkg2Img(SharedDefs::ParaArgs& args) = 0;
    virtual int ChkPkgImg(SharedDefs::ParaArgs& args) = 0;
};

} // namespace BurnCore
