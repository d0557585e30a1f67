#pragma once
// The shape every loader operation gives one exchange: fresh frame, reply
// and exchange records (so the command goes out with sequence number 0),
// the port's output drained, the command code set (which picks the identity
// pair), the payload, then MsgProcess and, when it fails, DumpAll.
#include <cstdint>
#include <string>

#include "Journal/LogMgr.h"
#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCInfo.h"
#include "LoaderCalls/LPCManage.h"
#include "LoaderCalls/LPCRsp.h"
#include "LoaderCalls/ReadBackName.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace LoaderCalls {

inline Journal::CModLog& MgrLog(const std::string& ModName) { return Journal::LogMgr::Instance().ModLog(ModName); }

// The line's open port; an operation called without one is a caller's fault.
SharedDefs::SerialPort& PortOf(const SharedDefs::ParaArgs& args);

class Exchange {
public:
    Exchange(LPCManage& mgr, const SharedDefs::ParaArgs& args, std::uint8_t code);

    void SetData(SharedDefs::Bytes data);
    // MsgProcess, and DumpAll of the three records when it fails; then a
    // read's reply must carry exactly what it asked (LPCRsp::CheckReadLen).
    int Run();
    // The reply's data, absent when the reply carried no data field. A Run
    // that says 0 always leaves it, a read's exactly what it asked.
    bool HasData() const { return Rsp.Data.has_value(); }
    const SharedDefs::Bytes& Data() const { return Rsp.Data.value(); }

    LPCManage& mgr;
    SharedDefs::SerialPort& ser;
    LPCCmd Cmd;
    LPCRsp Rsp;
    LPCInfo Info;
};

// Sets the port's read time-out and puts the value on entry back when it
// goes, on every way out.
class TimeoutGuard {
public:
    explicit TimeoutGuard(SharedDefs::SerialPort& ser) : ser(ser), saved(ser.GetTimeout()) {}
    ~TimeoutGuard() {
        try {
            ser.SetTimeout(saved);
        } catch (...) {
        }
    }
    TimeoutGuard(const TimeoutGuard&) = delete;
    TimeoutGuard& operator=(const TimeoutGuard&) = delete;

    SharedDefs::Seconds Saved() const { return saved; }
    void Set(SharedDefs::Seconds t) { ser.SetTimeout(t); }

private:
    SharedDefs::SerialPort& ser;
    SharedDefs::Seconds saved;
};

// The read time-out a 64 KiB block reply needs at the port's baud rate (10
// bits a byte) with margin, never less than the one in force.
SharedDefs::Seconds BlockReadTimeout(const SharedDefs::SerialPort& ser);

// "Rsp.Data Type <hex>:" while raw-data tracing is on.
void TraceRspData(const std::string& ModName, const SharedDefs::Bytes& data);

// A required numeric argument; absent raises std::invalid_argument.
std::uint64_t Need(const std::optional<std::int64_t>& field, const char* name);

// "0x" and lower-case digits without leading zeros.
std::string HexText(std::uint64_t v);

// A memory read asked to go by 64 KB blocks does so only from this agent
// baud rate up.
constexpr std::int64_t kBlockReadMinBaud = 921600;

// The read-back file of a test-window read: "<line><memrbf>_<addr hex>_<len
// hex>.bin".
std::string TestWindowRbfName(const SharedDefs::ParaArgs& args, std::uint64_t addr, std::uint64_t len);

// The erase wait: at least 2 s, 40 s for a chip erase or when the call gave
// no erase type; logs the wait. Returns whether a chip erase was asked.
bool SetEraseTimeout(const SharedDefs::ParaArgs& args, TimeoutGuard& timeout, const std::string& ModName);

} // namespace LoaderCalls
