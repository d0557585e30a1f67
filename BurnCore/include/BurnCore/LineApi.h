#pragma once
// What the command front end needs of the production line and of one device
// line. The front end runs every device command through the per-line frame
// (copy, line check, lookup, non-waiting claim, operation, release) against
// these two interfaces; the production line and its line workers implement
// them.
//
// Every operation answers an integer result code (SharedDefs/ErrorCodes.h). An
// operation may also throw; the frame turns that into the command's "except"
// result and always releases the claimed line.
#include <cstdint>
#include <memory>

#include "BurnCore/ProductLineView.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// One device line (the line worker): one method per device operation, each
// run on the command's own parameter copy.
class FlashLineApi {
public:
    virtual ~FlashLineApi() = default;

    virtual std::int64_t GetLineId() const = 0;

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
// claim protocol. A claim never waits: a busy line is refused at once. It is
// also the view of the production line that the parameter load uses.
class ProductLineApi : public ProductLineView {
public:
    virtual ~ProductLineApi() = default;

    // The line with that id, created on first use; null when it cannot be had.
    virtual std::shared_ptr<FlashLineApi> GetLineById(std::int64_t LineId) = 0;
    // 0 when claimed; LineBusyError when the line is busy or the claim fails.
    virtual int TryLockLine(FlashLineApi& tLine) = 0;
    // Releases a claimed line; failures are absorbed and answered with a code.
    virtual int UnLockLine(FlashLineApi& tLine) = 0;

    // Download sizes that a burn on the line would send, added into
    // args.tdldinfo; 0 when the line does not exist.
    virtual int GetLineDldInfo(std::int64_t lineid, SharedDefs::ParaArgs& args) = 0;
    // Sizes of every configured image, added into args.tdldinfo.
    virtual int GetGlbImgDldInfo(SharedDefs::ParaArgs& args) = 0;

    // Package commands, run with the global lock held by the caller.
    virtual int Pkg2Img(SharedDefs::ParaArgs& args) = 0;
    virtual int ChkPkgImg(SharedDefs::ParaArgs& args) = 0;
};

// The production line the commands use (tProductLine): the one registered
// with ToolState. Each command takes it once at its start. Until the device
// layer registers its production line, a stand-in that makes no lines
// answers every device command with LineNotExistError.
std::shared_ptr<ProductLineApi> ProductLineForCommands();

// Registers the production line for the commands and the parameter load
// alike. Called by the device layer when it comes up, and by tests with a
// fake; null puts the stand-in back.
void InstallProductLine(std::shared_ptr<ProductLineApi> productLine);

} // namespace BurnCore
