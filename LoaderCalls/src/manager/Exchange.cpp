/*
 * Runs one loader command per Exchange. The constructor clears the command, reply and info
 * records, drains the port and sets the code; SetData then takes the payload. Run passes the
 * records through the manager's message loop and then applies the read length check. Around it sit
 * the timeouts for block reads and erases, argument checks, test-window file names, and StepPlan,
 * whose iterator cuts an address range into pieces.
 */
#include "Exchange.h"

#include <algorithm>
#include <stdexcept>

#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

SharedDefs::SerialPort& PortOf(const SharedDefs::ParaArgs& args) {
    if (!args.ser) throw std::invalid_argument("loader operation without an open port");
    return *args.ser;
}

// Draining here discards bytes left over from earlier traffic, so they are not read as this
// command's reply.
Exchange::Exchange(LPCManage& m, const SharedDefs::ParaArgs& args, std::uint8_t code)
    : mgr(m), ser(PortOf(args)), Cmd(m), Rsp(m), Info(m) {
    Cmd.Reset();
    Rsp.Reset();
    Info.Reset();
    ser.Drain();
    Cmd.SetCommand(code);
}

void Exchange::SetData(SharedDefs::Bytes data) {
    // The length is taken before the move, because the move leaves data with no defined contents.
    Cmd.Lenth = data.size();
    Cmd.Data = std::move(data);
}

int Exchange::Run() {
    const int Ret = mgr.MsgProcess(ser, Cmd, Rsp, Info);
    if (Ret != 0) {
        DumpAll(mgr.ModName, Cmd, Rsp, Info);
        return Ret;
    }
    // A read reply of another length would shift every later byte: the read
    // fails here, before anything of it is kept. Not re-sent: the agent
    // answered in a whole, well-formed frame.
    return Rsp.CheckReadLen(Cmd);
}

// Computes the time to wait for a whole block read reply: 65,546 frame bytes at 10 bits each,
// times 1.5, plus 1 s, and never less than the port's current timeout. For example, at 115200 baud
// the wire time is 5.69 s, 8.53 s with the margin, 9.53 s in all. A baud rate of 0 or less counts
// as 1.
Seconds BlockReadTimeout(const SharedDefs::SerialPort& ser) {
    constexpr double kFrameBytes = RspFixLen + MaxRspFlhBlkRdDataLen + RspCrcLen;
    constexpr double kMargin = 1.5;
    constexpr double kLatency = 1.0;
    const double wire = kFrameBytes * 10.0 / std::max(1, ser.GetBaudRate());
    return std::max(ser.GetTimeout(), Seconds(wire * kMargin + kLatency));
}

void TraceRspData(const std::string& ModName, const SharedDefs::Bytes& data) {
    if (Trace().TraceCfgRawData == 1) MgrLog(ModName).log("Rsp.Data Type " + trans(data) + ":");
}

// Throws std::invalid_argument for an absent or negative field, so the operation stops before any
// frame is built.
std::uint64_t Need(const std::optional<std::int64_t>& field, const char* name) {
    if (!field) throw std::invalid_argument(std::string("args.") + name + " not given");
    if (*field < 0) throw std::invalid_argument(std::string("args.") + name + " negative");
    return static_cast<std::uint64_t>(*field);
}

std::string HexText(std::uint64_t v) { return StrFormat("0x%llx", static_cast<unsigned long long>(v)); }

std::string TestWindowRbfName(const SharedDefs::ParaArgs& args, std::uint64_t addr, std::uint64_t len) {
    return std::to_string(args.LineId) + args.memrbf + "_" + HexText(addr) + "_" + HexText(len) + ".bin";
}

// Raises the wait to at least 2 s. It then raises it to 40 s when no erase type was given, or for
// a chip erase ("1"); any other type keeps the shorter wait. Returns true only for a chip erase.
// For example, a saved 1 s with type "0" gives 2 s and false. The logged wait is in hex, so 40 s
// shows as 0x28.
bool SetEraseTimeout(const SharedDefs::ParaArgs& args, TimeoutGuard& timeout, const std::string& ModName) {
    constexpr Seconds kMin{2}, kLong{40};
    const auto wait = [&](const char* text) {
        MgrLog(ModName).log(StrFormat(text, static_cast<unsigned>(PortOf(args).GetTimeout().count())));
    };
    if (timeout.Saved() < kMin) {
        timeout.Set(kMin);
        wait("Erase start, set wait time to :0x%x ");
    }
    // erasetype is text from the host's call; empty means the call gave none.
    if (args.erasetype.empty()) {
        timeout.Set(kLong);
        wait("Erase start, set wait time to :0x%x ");
        return false;
    }
    const bool chip = args.erasetype == "1";
    if (chip) {
        timeout.Set(kLong);
        wait("Erase start, chip erase wait enable, set wait time to :0x%x ");
    } else {
        wait("Erase start, set wait time to :0x%x ");
    }
    return chip;
}

StepPlan::StepPlan(std::uint64_t addr, std::uint64_t len, std::uint64_t step, std::optional<std::uint64_t> first) {
    begin_.addr_ = addr;
    begin_.left_ = len;
    begin_.step_ = step == 0 ? len : step; // a zero step would never advance
    begin_.firstDue_ = first.has_value();
    begin_.first_ = first.value_or(0);
}

// Only the first piece may differ in size. Every piece is capped at what is left, so the last
// piece ends exactly at addr + len.
std::uint64_t StepPlan::iterator::Len() const { return std::min(firstDue_ ? first_ : step_, left_); }

StepPlan::iterator& StepPlan::iterator::operator++() {
    const std::uint64_t n = Len();
    addr_ += n;
    left_ -= n;
    firstDue_ = false;
    return *this;
}

// Any two iterators at the end compare equal, whatever their other fields hold.
bool StepPlan::iterator::operator==(const iterator& o) const {
    if (AtEnd() || o.AtEnd()) return AtEnd() == o.AtEnd();
    return addr_ == o.addr_ && left_ == o.left_ && firstDue_ == o.firstDue_;
}

// Splits an erase into 64 KiB pieces on 64 KiB boundaries; a chip erase is one piece. An unaligned
// start first erases up to the next boundary. For example, 0x12000 with length 0x30000 gives
// 0xE000 at 0x12000, 0x10000 at 0x20000 and at 0x30000, then 0x2000 at 0x40000.
StepPlan PlanEraseSteps(std::uint64_t addr, std::uint64_t len, bool chipErase) {
    constexpr std::uint64_t kStep = 0x10000;
    if (chipErase) return StepPlan(addr, len, len, len);
    if (addr % kStep != 0) return StepPlan(addr, len, kStep, kStep - addr % kStep);
    return StepPlan(addr, len, kStep);
}

StepPlan PlanPieces(std::uint64_t addr, std::uint64_t len, std::uint64_t step) { return StepPlan(addr, len, step); }

} // namespace LoaderCalls
