#pragma once
// The host's status calls: what other host threads poll while lines run
// commands through do_main. A call never creates, claims or waits for a line.
// "No value" (nothing to report) is an empty optional, distinct from every
// state, error value, size, status and reply.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// The registry of device lines as a host sees it: one per process, the same
// object on every GetProductLine call and for the life of the process. A
// host reaches the lines themselves through do_main and WrapCallMain and the
// status calls below; of the registry it may ask these two, from any
// thread, without waiting for a running command.
class ProductLineHost {
public:
    // 1 while some line runs a command, else 0.
    virtual int GetPLStat() = 0;
    // The ids of the lines running a command at the call.
    virtual std::set<std::int64_t> GetBusyLineSet() = 0;

protected:
    virtual ~ProductLineHost() = default;
};

// The registry; the first call makes it. Takes the global lock, so it waits
// while a configuration load hands over.
ProductLineHost& GetProductLine();

// Download state and error value of one image on a line. idx runs through the
// main images (0 agent, 1 bootloader, 2 system, 3 CP system, 4 second
// bootloader), then the package flex images. No value for an unknown line, an
// index without an image, or an image the line has not downloaded since its
// states were last reset.
std::optional<int> GetLineDldStat(std::int64_t lineid, std::int64_t idx);
std::optional<int> GetLineDldErrV(std::int64_t lineid, std::int64_t idx);

// Bytes processed so far (agent image left out), and the totals of the
// line's current or last burn and of the whole configured set; 0 for an
// unknown line.
std::uint64_t GetDLDProcSize(std::int64_t lineid);
std::int64_t GetDLDTotalSize(std::int64_t lineid);
std::int64_t GetBatchDLDTotalSize(std::int64_t lineid);

// Adds the download size of every image a burn sends to args.tdldinfo: 0,
// ParameterError before the first load, LineExceptError without tdldinfo;
// 0 (record untouched) for an unknown line.
int GetDLDInfo(std::int64_t lineid, SharedDefs::ParaArgs& args);

// The next boot-detection status of a line: an attempt number, 0xCCEE found,
// 0xFFFF failed; no value when none is queued; -1 for an unknown line.
std::optional<int> GetLineDetStat(std::int64_t lineid);

// The reply to the line's last AT-command reset (possibly empty), or no
// value; an unknown line also prints "GetLineATResetRsp fail".
std::optional<std::vector<std::uint8_t>> GetLineATResetRsp(std::int64_t lineid);

} // namespace BurnCore
