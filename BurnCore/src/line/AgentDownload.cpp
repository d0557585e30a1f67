// The agent download: the skip decision, the shared agent record prepared
// under the image lock, the transfer to the boot ROM and the switch to the
// agent baud rate.
#include <exception>

#include "Download/ProtocolConsts.h"
#include "BurnCore/ImageLookups.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"
#include "line/ImageDld.h"
#include "line/ImageLockHold.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// The agent transfer is skipped when an earlier call on this line already left it downloaded, or
// when the command line asks to skip the connect. Either path needs the agent image and gives the
// download manager a status record for it; on the skip path that record is marked skipped.
int FlashOperation::DownloadAgent(SharedDefs::ParaArgs& args) {
    auto& log = Log();
    tDLDMgr.SetDLDPara(args);
    if (GetAgDownloadStatus() == AgDownloadStatus) {
        log.log("agentboot is downloaded already");
        args.agskip = 1;
    } else {
        // Any nonzero answer counts as a skip, so agskip is always exactly 0 or 1.
        args.agskip = GetCliSkipConnect(args) != 0 ? 1 : 0;
    }

    if (args.agskip != 0) {
        // Skipping still needs the agent image to exist, or its status record could not be made; a
        // missing image is FileNotExistErr on both paths.
        const auto imginfo = GetImgInfoByIdx(imgidx_ag);
        if (!imginfo) {
            log.logError(StrFormat("TryDownload agentboot failed(0x%x)", SharedDefs::FileNotExistErr));
            return SharedDefs::FileNotExistErr;
        }
        const ImageDld agent(imginfo);
        tDLDMgr.DLDStatInit(agent);
        tDLDMgr.SetDLDSkip(agent);
        log.log("TryDownload agentboot skip");
        return 0;
    }

    // Cleared before the attempt, so any failure below leaves the line marked not downloaded. Only
    // a completed transfer sets it again.
    SetAgDownloadStatus(AgNotDownloadStatus);
    const auto imginfo = GetImgInfoByIdx(imgidx_ag);
    if (!imginfo) {
        log.logError(StrFormat("TryDownload agentboot failed(0x%x)", SharedDefs::FileNotExistErr));
        return SharedDefs::FileNotExistErr;
    }
    args.imgid = Download::OBMIDENTIFIER;
    {
        // The agent image record is prepared under the image lock: its header is generated while
        // its flag is 0, and it is loaded while its flag is 0. The lock ends with this block, so
        // it is not held during the transfer.
        ImageLockHold lock(*this);
        if (imginfo->GetGenImgHdFlag() == 0) {
            int ret = 0;
            try {
                ret = imginfo->GenAgImghd(args);
            } catch (...) {
                log.logError("TryDownload GenAgImghd except");
                return SharedDefs::UnknownExceptError;
            }
            if (ret != 0) return ret;
        }
        if (imginfo->GetLoadImgFlag() == 0) {
            if (const int ret = imginfo->LoadImage(args)) return ret;
        }
    }
    const ImageDld agent(imginfo);
    tDLDMgr.DLDStatInit(agent);
    log.log(StrFormat("TryDownload %s start", imginfo->GetBodyPath().c_str()));
    if (const int ret = tDLDMgr.TryDownload(*args.ser, agent, Download::OBMIDENTIFIER)) {
        log.logError(StrFormat("TryDownload failed(0x%x)", ret));
        return ret;
    }
    log.log("TryDownload agentboot success");
    SetAgDownloadStatus(AgDownloadStatus);
    // With agbaud 0 the port stays at the boot ROM rate; otherwise the port is reopened at agbaud.
    // Its result does not change this method's 0.
    tLineControl.ConfigAgentBaud(args);
    return 0;
}

} // namespace BurnCore
