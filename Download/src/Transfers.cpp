// The download entries: the agent image into the boot ROM, and any later
// image into the running agent, each keeping the image's status record.
#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/ProtocolConsts.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace Download {

namespace {
// This is the largest body piece TryDownloadForm sends in one transaction: 64 KiB.
constexpr std::uint64_t kDownloadPartSize = 0x10000;
constexpr SharedDefs::Seconds kDribblePause{0.5};
constexpr SharedDefs::Seconds kPiecePause{0.15};

// The slice is a view, not a copy. Callers keep from + len within the loaded bytes by rejecting
// images whose size is not above the header length.
std::span<const std::uint8_t> Slice(const DldImageBytes& loaded, std::uint64_t from, std::uint64_t len) {
    return std::span<const std::uint8_t>(*loaded.data).subspan(from, len);
}
} // namespace

// A fault that escapes the drivers' guards (the image record itself failing)
// still ends as a result code, with the image marked failed.
template <typename Body>
static int Entry(DLDManage& mgr, const DldImage& imginfo, Journal::CModLog& log, const char* name, Body&& body) {
    // A body that returns normally passes its code through unchanged. Any exception is logged by
    // name and then turned into LineExceptError with the image marked failed.
    try {
        return body();
    } catch (const std::exception& e) {
        log.logError(StrFormat("%s except: %s", name, e.what()));
    } catch (...) {
        log.logError(StrFormat("%s except", name));
    }
    mgr.SetDLDFail(imginfo, SharedDefs::LineExceptError);
    return SharedDefs::LineExceptError;
}

// This is the boot ROM path, with framing step 0. The header goes as one transaction under
// TIMIDENTIFIER, and the whole remaining body goes as a second one under OBMIDENTIFIER. The
// processed size is recorded after each transaction.
int DLDManage::TryDownload(SharedDefs::SerialPort& ser, const DldImage& imginfo, std::uint32_t) {
    return Entry(*this, imginfo, Log(), "TryDownload", [&] {
        auto& log = Log();
        SetLastError(0);
        SetConnPeerInstType(SharedDefs::ConnPeerInstUnknown);
        ser.step = 0;
        const DldImageBytes loaded = imginfo.GetLoaded();
        const std::uint64_t size = loaded.data ? loaded.data->size() : 0;
        const std::uint64_t hdsize = loaded.hdlen;
        log.log(StrFormat("image size=%llu, hdsize=%llu", static_cast<unsigned long long>(size),
                          static_cast<unsigned long long>(hdsize)));
        // An absent image (size 0) and a header-only image both land here, before any traffic on
        // the line.
        if (size <= hdsize) {
            log.logError(StrFormat("imginfo.size=%llu too small", static_cast<unsigned long long>(size)));
            SetDLDFail(imginfo, SharedDefs::ImageSizeErr);
            return SharedDefs::ImageSizeErr;
        }
        UpdateBootVagEstPara();
        // Clearing the remap mark lets DLDEstRemapProcess send its remap once more during this
        // agent download.
        SetDLDRemapStat(0);

        SetDLDStart(imginfo);
        int ret = 0;
        // A nonzero vague-establish parameter changes only how the header is sent. The body always
        // goes through Download.
        if (const int vague = GetBootVagEstPara()) {
            log.log(StrFormat("GetBootVagEstPara %d", vague));
            ret = DownloadVagueEst(ser, Slice(loaded, 0, hdsize), TIMIDENTIFIER);
        } else {
            ret = Download(ser, Slice(loaded, 0, hdsize), TIMIDENTIFIER);
        }
        if (ret != 0) {
            SetDLDFail(imginfo, ret);
            return ret;
        }
        SetDLDProcSize(imginfo, hdsize);

        ret = Download(ser, Slice(loaded, hdsize, size - hdsize), OBMIDENTIFIER);
        if (ret != 0) {
            SetDLDFail(imginfo, ret);
            return ret;
        }
        SetDLDProcSize(imginfo, size);
        SetDLDSuccess(imginfo);
        return 0;
    });
}

// This is the agent path, with framing step 1. The header goes under TIMIDENTIFIER, then an
// optional dribble piece, then body pieces of at most 64 KiB under imageid. Each piece is followed
// by a pause, a processed-size update and a percentage line.
int DLDManage::TryDownloadForm(SharedDefs::SerialPort& ser, const DldImage& imginfo, std::uint32_t imageid) {
    return Entry(*this, imginfo, Log(), "TryDownloadForm", [&] {
        auto& log = Log();
        SetLastError(0);
        const DldImageBytes loaded = imginfo.GetLoaded();
        const std::uint64_t hdsize = loaded.hdlen;
        const std::uint64_t size = loaded.data ? loaded.data->size() : 0;
        ser.step = 1;
        auto position = [&](const char* prefix, std::uint64_t remain, std::uint64_t offset) {
            log.log(StrFormat("%simginfo.size=%llu, RemainLen=%llu, Offset=%llu", prefix,
                              static_cast<unsigned long long>(size), static_cast<unsigned long long>(remain),
                              static_cast<unsigned long long>(offset)));
            ShowDldImgPer(imginfo, static_cast<std::int64_t>(remain));
        };
        log.log(StrFormat("image size=%llu, hdsize=%llu", static_cast<unsigned long long>(size),
                          static_cast<unsigned long long>(hdsize)));
        log.log("");
        // The opening percentage uses the whole size as remaining, so it shows 0%.
        position("", size, 0);
        // Here the record is started before the size check, so a too-small image goes from started
        // to failed.
        SetDLDStart(imginfo);
        if (size <= hdsize) {
            log.logError(StrFormat("imginfo.size=%llu too small", static_cast<unsigned long long>(size)));
            SetDLDFail(imginfo, SharedDefs::ImageSizeErr);
            return SharedDefs::ImageSizeErr;
        }
        // Every piece is one whole transaction; the first failure ends the image.
        auto piece = [&](std::uint64_t offset, std::uint64_t len, std::uint32_t id) {
            const int ret = Download(ser, Slice(loaded, offset, len), id);
            if (ret != 0) SetDLDFail(imginfo, ret);
            return ret;
        };
        if (const int ret = piece(0, hdsize, TIMIDENTIFIER)) return ret;
        SetDLDProcSize(imginfo, hdsize);

        std::uint64_t offset = hdsize;
        std::uint64_t remainLen = size - offset;
        position("", remainLen, offset);

        // A dribble length sends the first body piece at that length after a half-second pause. A
        // dribble longer than the body fails with ImageSizeErr before anything is sent.
        if (const std::uint64_t dribble = imginfo.GetImgBodyDldDribLen(); dribble != 0) {
            if (dribble > remainLen) {
                log.logError(StrFormat("DldDribbleLen %llu large then RemainLen %llu",
                                       static_cast<unsigned long long>(dribble),
                                       static_cast<unsigned long long>(remainLen)));
                SetDLDFail(imginfo, SharedDefs::ImageSizeErr);
                return SharedDefs::ImageSizeErr;
            }
            clock.SleepFor(kDribblePause);
            if (const int ret = piece(offset, dribble, imageid)) return ret;
            remainLen -= dribble;
            offset += dribble;
            clock.SleepFor(kPiecePause);
            SetDLDProcSize(imginfo, size - remainLen);
            position("Dribdld, ", remainLen, offset);
        }
        // With size 0x25000, header 0x1000 and no dribble, 0x24000 remain. The pieces are 0x10000,
        // 0x10000 and 0x4000, and the processed sizes become 0x11000, 0x21000 and 0x25000.
        while (remainLen > 0) {
            if (remainLen > kDownloadPartSize) {
                if (const int ret = piece(offset, kDownloadPartSize, imageid)) return ret;
                remainLen -= kDownloadPartSize;
                offset += kDownloadPartSize;
            } else {
                // The offset is not advanced for the last piece, so the final position line shows
                // where that piece began.
                if (const int ret = piece(offset, remainLen, imageid)) return ret;
                remainLen = 0;
            }
            clock.SleepFor(kPiecePause);
            SetDLDProcSize(imginfo, size - remainLen);
            position("", remainLen, offset);
        }
        SetDLDSuccess(imginfo);
        return 0;
    });
}

} // namespace Download
