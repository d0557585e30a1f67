#pragma once
// The small records through which the host passes per-call data and reads
// answers: the wrap-call record, download sizes, the agent status of a line
// and the reply of a line's assist port. The host makes them and puts them on
// its call record; a command receives the very same object on its parameter
// record (shared, never copied), writes into it, and the host reads it after
// the call. They have no lock: each is written only by the command it was
// handed to, on that command's thread.
//
// The load-step record LdCallParaClass lives in SharedDefs/LdCallPara.h and
// is reachable through this header as well.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/LdCallPara.h"

namespace SharedDefs {

using HostBytes = Bytes;

// Agent status of a line: not (or no longer) downloaded, or running.
constexpr int AgNotDownloadStatus = 0;
constexpr int AgDownloadStatus = 1;

// One host wrap call: the operation name, its parameter bytes and the answer.
class WrapCallCtxClass {
public:
    std::string CmdStr;
    HostBytes CallParaBytes;
    HostBytes CallRspBytes;

    void SetCmdStr(const std::string& cmd) { CmdStr = cmd; }
    void SetCallParaBytes(std::span<const std::uint8_t> bytes) { CallParaBytes.assign(bytes.begin(), bytes.end()); }
    const HostBytes& GetCallParaBytes() const { return CallParaBytes; }
    // Keeps its own copy of the bytes.
    void SetCallRspBytes(std::span<const std::uint8_t> bytes) { CallRspBytes.assign(bytes.begin(), bytes.end()); }
    const HostBytes& GetCallRspBytes() const { return CallRspBytes; }
};

// Download sizes in bytes: the latest size per image type and the sum of
// every size given since creation or the last reset.
class DldInfoClass {
public:
    std::int64_t total_dld_size = 0;
    std::map<std::string, std::int64_t> dld_size_dict;

    void reset();
    // Replaces the type's size and adds size to the total (so a repeated type
    // counts twice in the total).
    void UpdImgDldSize(const std::string& imgtype, std::int64_t size);
    // Sum over the list, in list order: a type named twice adds twice, a type
    // without a size adds nothing.
    std::int64_t GetImgDldSizeSelected(const std::vector<std::string>& selected_imgtype_list) const;
};

// The agent status of one line as last copied in by the line's query.
class QueryAgDldClass {
public:
    int AgDownloadStatusVar = AgNotDownloadStatus;

    void reset() { AgDownloadStatusVar = AgNotDownloadStatus; }
    int GetAgDldValid() const { return AgDownloadStatusVar == AgDownloadStatus ? 1 : 0; }
};

// The bytes that waited on the assist port after its command was sent.
class Rst2DldInfoClass {
public:
    HostBytes AssSndPortCmdRspStr;

    const HostBytes& GetAssSndPortCmdRspStr() const { return AssSndPortCmdRspStr; }
};

} // namespace SharedDefs
