#pragma once
// The payload of the secure download switch (extended command 0x110) and
// the record of the data the agent returns when it accepts a system reset.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "SharedDefs/Bytes.h"

namespace LoaderCalls {

// 32 bytes: CfgOrTest, TestBlSecDldType, TestDlySec, LimitBlSecDldInCult,
// then 28 reserved zero bytes.
class LPCTurnSecDldCell {
public:
    std::int64_t CfgOrTest = 0;
    std::int64_t TestBlSecDldType = 0;
    std::int64_t TestDlySec = 0;
    std::int64_t LimitBlSecDldInCult = 0;
    std::int64_t RsvBytes = 0; // sent as 28 bytes

    void Reset() { *this = LPCTurnSecDldCell(); }
    // The arguments come in this order; on the wire the limit flag is last.
    void Assign(std::int64_t cfgOrTest, std::int64_t limitBlSecDldInCult, std::int64_t testBlSecDldType,
                std::int64_t testDlySec);
    // Throws SharedDefs::CellRangeError for a field that does not fit.
    SharedDefs::Bytes to_bytes() const;
};

// The data of a reply accepting a system reset: "rsp." and four 0x5A bytes.
inline constexpr std::array<std::uint8_t, 8> kResetRspAck{0x72, 0x73, 0x70, 0x2E, 0x5A, 0x5A, 0x5A, 0x5A};

class LPCResetRspCell {
public:
    std::uint32_t ResetRspChars = 0x2E707372;
    std::uint32_t ResetRspFix5A = 0x5A5A5A5A;
    std::array<std::uint8_t, 8> ResetRspBytes = kResetRspAck;
    std::optional<SharedDefs::Bytes> Data;

    void Reset() { Data.reset(); }
    void from_bytes(std::span<const std::uint8_t> data) { Data = SharedDefs::Bytes(data.begin(), data.end()); }
};

} // namespace LoaderCalls
