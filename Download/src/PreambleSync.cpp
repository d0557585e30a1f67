// The preamble syncs: the word written twice, one echo expected.
#include <algorithm>
#include <array>

#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/FrameChecks.h"
#include "Download/ProtocolConsts.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UserBreak.h"

namespace Download {

namespace {
using Word = std::array<std::uint8_t, 4>;
constexpr Word kRomWord{0x00, 0xD3, 0x02, 0x2B};   // 0x2B02D300
constexpr Word kAgentWord{0xAA, 0xD3, 0x02, 0x2B}; // 0x2B02D3AA
constexpr SharedDefs::Seconds kSyncReadTimeout{0.5};
constexpr std::int64_t kPreSyncMaxErrCount = 6;

// A boot ROM already in its download protocol answers the preamble with a
// 10-byte establishment answer whose head is the 4-byte echo. The rest must
// not be left to race the next reply: it is waited for, briefly, and dropped.
constexpr std::size_t kEstAnswerTail = 6;
constexpr SharedDefs::Seconds kEstAnswerTailWait{0.1};
} // namespace

// The texts and habits that tell the two syncs apart.
struct DLDManage::SyncWords {
    bool idle; // DLDIdleProcess: word by framing, bytes traced, short reads logged
    const char* send;
    const char* received;
    const char* brk;
    const char* success;
    const char* wrong;
};

int DLDManage::DLDIdleProcess(SharedDefs::SerialPort& ser) {
    static const SyncWords words{true, "Preamble Send", "Preamble Received Rsp", "Peamble Sync break",
                                 "Peamble Sync Success", "Preamble Received Rsp err:%s "};
    return PreambleSync(ser, words, max_preamble_cnt);
}

int DLDManage::DLDPreSync(SharedDefs::SerialPort& ser) {
    static const SyncWords words{false,
                                 "DLDPreSync Preamble Send",
                                 "DLDPreSync Preamble Received Rsp",
                                 "DLDPreSync break",
                                 "DLDPreSync Sync Success",
                                 "DLDPreSync Preamble Received Rsp err:%s "};
    return PreambleSync(ser, words, kPreSyncMaxErrCount);
}

int DLDManage::PreambleSync(SharedDefs::SerialPort& ser, const SyncWords& words, std::int64_t maxErrCount) {
    auto& log = Log();
    const bool traced = Trace().TracePreambleDisable == 0;
    if (traced) trace(ModName, words.send);
    const Word& word = words.idle && ser.step == 0 ? kRomWord : kAgentWord;
    std::array<std::uint8_t, 8> twice{};
    std::copy(word.begin(), word.end(), twice.begin());
    std::copy(word.begin(), word.end(), twice.begin() + 4);

    ser.Drain();
    const SharedDefs::Seconds timeoutback = ser.GetTimeout();
    ser.SetTimeout(kSyncReadTimeout);
    int retValue = 0;
    for (std::int64_t errCount = 0;; ) {
        // Only the drivers' sync is guarded against the operator's break.
        if (words.idle) SharedDefs::CheckUserBreak();
        if (errCount > maxErrCount) {
            retValue = PreambleNoRspErr;
            break;
        }
        ser.Write(std::span(twice).first(4));
        ser.Write(std::span(twice).last(4));
        if (Trace().TraceSendData) {
            TraceTime(ModName);
            if (words.idle) log.log(trans(twice));
        }
        const SharedDefs::Bytes msg = ser.Read(word.size());
        if (msg.size() < word.size()) {
            if (words.idle) {
                if (const std::size_t out = ser.OutWaiting(); out != 0)
                    log.logError(StrFormat("Preamble out_waiting %zu bytes ", out));
                log.log(StrFormat("Preamble Received Rsp ,  Len %zu <4  ", msg.size()));
            }
            ++errCount;
            continue;
        }
        if (traced) trace(ModName, words.received);
        if (IsGlobalReset(ModName, msg)) {
            log.logError(words.brk);
            retValue = SharedDefs::DownloadBreakError;
            break;
        }
        if (std::equal(msg.begin(), msg.end(), word.begin())) {
            if (Trace().TraceRspData) {
                TraceTime(ModName);
                log.log(words.success);
                log.log(trans(msg));
            }
            if (&word == &kRomWord) {
                ser.SetTimeout(kEstAnswerTailWait);
                ser.Read(kEstAnswerTail);
                ser.FlushInput();
            }
            break;
        }
        log.logError(StrFormat(words.wrong, trans(msg).c_str()));
        ser.Drain();
        ser.FlushInput();
        ++errCount;
    }
    ser.SetTimeout(timeoutback);
    return retValue;
}

} // namespace Download
