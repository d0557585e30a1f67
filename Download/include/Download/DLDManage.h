#pragma once
// The boot download manager of one line: its per-image status table that
// host threads poll, re-sync marks, parameters, last error and progress, and
// the download procedures that drive the frames (the exchange with its
// retries, preamble syncs, address remap, version identification, the
// establishment sequence, the drivers, the agent download in boot ROM
// framing and the image transfer in agent framing).
//
// Everything but the status queries runs on the line's own thread. Every
// wait goes through the manager's clock; the port's reads wait on the
// port's own clock, which a line gives the same one.
#include <atomic>
#include <exception>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Download/DLDStat.h"
#include "Download/DldSeams.h"
#include "Journal/LogMgr.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace Download {

class ProtocolCmd;
class ProtocolRsp;
class ProtocolInfo;

class DLDManage {
public:
    explicit DLDManage(DldLine& parent, SharedDefs::Clock& clock = SharedDefs::SystemClock());
    DLDManage(const DLDManage&) = delete;
    DLDManage& operator=(const DLDManage&) = delete;

    // ---- Line forwarders ---------------------------------------------------
    int GetLPCNonNegoCIDV() const { return tLineParent.GetLPCNonNegoCIDV(); }
    int GetLPCNonNegoNCIDV() const { return tLineParent.GetLPCNonNegoNCIDV(); }
    void SetConnPeerInstType(int connPeerInstTp) { tLineParent.SetConnPeerInstType(connPeerInstTp); }

    // ---- Last error, parameters, remap state, vague establishment ----------
    void SetLastError(int err);
    int GetLastError() const;
    // Synchronisation, version and remap settings of the parameter record.
    void SetDLDPara(const SharedDefs::ParaArgs& args);
    void SetDLDRemapStat(int stat);
    int GetDLDRemapStat() const;
    void UpdateBootVagEstPara();
    int GetBootVagEstPara() const { return BootVagEst; }

    // ---- Status table (setters on the line's thread, queries anywhere) -----
    void DLDStatReset();
    void DLDStatInit(const DldImage& imginfo);
    // The record of the image's type, or null.
    std::shared_ptr<const DLDStat> GetDLDStat(const DldImage& imginfo) const;
    void SetDLDStart(const DldImage& imginfo);
    void SetDLDSuccess(const DldImage& imginfo);
    void SetDLDFail(const DldImage& imginfo, int err);
    void SetDLDSkip(const DldImage& imginfo);
    void SetDLDIdle(const DldImage& imginfo);
    void SetDLDState(const DldImage& imginfo, int stat);

    // ---- Re-sync marks and progress -----------------------------------------
    void SetDLDSynDetStepStart();
    void SetDLDSynDetStepEnd();
    void SetDLDSynDeting(const DldImage& imginfo);
    void SetDLDSynDetSuc(const DldImage& imginfo);
    void SetDLDSynDetFail(const DldImage& imginfo, int err);
    void SetDLDProcSize(const DldImage& imginfo, std::uint64_t processize);
    // Bytes processed over every image but the agent image.
    std::uint64_t GetDLDProcSize() const;
    // The percentage line of one image; never fails.
    void ShowDldImgPer(const DldImage& imginfo, std::int64_t remainLen) const;

    // ---- Exchange and syncs --------------------------------------------------
    // One command and its reply with the retry and pause rules.
    int MsgProcess(SharedDefs::SerialPort& ser, ProtocolCmd& cmd, ProtocolRsp& rsp, ProtocolInfo& info);
    // Preamble sync that opens a transaction (word by framing,
    // max_preamble_cnt + 1 attempts), and the one before an image transfer
    // to the running agent (agent word, 7 attempts).
    int DLDIdleProcess(SharedDefs::SerialPort& ser);
    int DLDPreSync(SharedDefs::SerialPort& ser);
    int DLDEstRemapProcess(SharedDefs::SerialPort& ser);

    // ---- Version identification ----------------------------------------------
    int CompRomVerOrApLst(const ProtocolInfo& info);
    int CompRomVerIntSingle(const ProtocolInfo& info, std::uint64_t romVersionIntSingle);
    int CompBl1RoVerIntSingle(const ProtocolInfo& info, std::uint64_t bl1roVersionInt);
    int CompRomVerApLst(const ProtocolInfo& info);
    int CompBl1RomVerApLst(const ProtocolInfo& info);

    // ---- Establishment, drivers, entries -------------------------------------
    int DLDEstablishProcess(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data,
                            std::uint32_t imageId);
    int DLDEstablishExceptProcess(SharedDefs::SerialPort& ser);
    int DetectTrySync(SharedDefs::SerialPort& ser);
    int Download(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data, std::uint32_t imageId);
    int DownloadVagueEst(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> data,
                         std::uint32_t imageId);
    // The agent image into the boot ROM, header and body in boot ROM framing.
    int TryDownload(SharedDefs::SerialPort& ser, const DldImage& imginfo, std::uint32_t imageid);
    // One image to the running agent in agent framing.
    int TryDownloadForm(SharedDefs::SerialPort& ser, const DldImage& imginfo, std::uint32_t imageid);

    const std::string ModName;
    SyncDetInfo tReSyncInfo;
    int BootVagEst = 0;
    std::int64_t max_preamble_cnt = 16;
    int DldRemapFlag = 0;
    std::uint32_t DldRemapAddr = 0;
    int DldRemapStat = 0;
    std::uint64_t rom_version_int = 0;
    std::vector<std::uint64_t> rom_version_int_append_list;
    std::uint64_t bl1ro_version_int = 0;
    std::vector<std::uint64_t> bl1ro_version_int_append_list;

private:
    struct SyncWords;
    // An end mark of the tracked image's re-sync.
    void EndReSync(const DldImage& imginfo, const char* op, int state, int err);
    int PreambleSync(SharedDefs::SerialPort& ser, const SyncWords& words, std::int64_t maxErrCount);
    int CompVerSingle(const ProtocolInfo& info, std::uint64_t version, bool bl1ro);
    int CompVerList(const ProtocolInfo& info, const std::vector<std::uint64_t>& list, bool bl1ro);
    // A driver's fault handler: logs the line (and, with showCode, the port
    // layer's error number), records that number as the last error and
    // gives LineExceptError.
    int StepFault(const std::exception_ptr& fault, const char* line, bool showCode = false);
    int BreakPath(SharedDefs::SerialPort& ser);
    // The record of a type under the table lock, or null after the mismatch
    // line "ImageInfo %s mismatch when <op> ".
    std::shared_ptr<DLDStat> FindStat(const DldImage& imginfo, const char* op) const;
    Journal::CModLog& Log() const;

    DldLine& tLineParent;
    SharedDefs::Clock& clock;
    std::atomic<int> last_err{0};

    mutable std::mutex statMu; // guards the table's shape; record fields are atomics
    std::vector<std::pair<std::string, std::shared_ptr<DLDStat>>> DLDStatDict; // insertion order
};

} // namespace Download
