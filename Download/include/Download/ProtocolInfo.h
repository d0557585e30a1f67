#pragma once
// What lasts from one exchange to the next within one sequence of exchanges:
// the sequence counters, the granted block length, the announced image id,
// progress through the data and the values answers delivered.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"

namespace Download {

class ProtocolCmd;
class ProtocolRsp;

class ProtocolInfo {
public:
    explicit ProtocolInfo(std::string modName) : ModName(std::move(modName)) {}

    // Every field but ModName and Version back to its start value.
    void Reset();
    void UpdateSize(std::int64_t size) { Remain = size; }
    void UpdateRemain(const ProtocolCmd& cmd);
    std::int64_t GetRemain() const { return Remain; }
    void Dump() const;

    std::string ModName;
    std::uint8_t CurDownCmdSequence = 0;
    std::uint8_t CurOtherCmdSequence = 0;
    std::uint32_t BufferLen = 0;
    std::uint32_t CurImageId = 0;
    std::uint64_t CurLen = 0;
    std::int64_t Remain = 0;
    std::optional<std::uint32_t> ReadBackData;
    std::optional<SharedDefs::Bytes> Version;
};

// The trace of a failed exchange: "DumpAll:", then the three records' dumps.
void DumpAll(const std::string& modName, const SharedDefs::SerialPort& ser, ProtocolCmd& cmd,
             const ProtocolRsp& rsp, const ProtocolInfo& info);

} // namespace Download
