#pragma once
// The eFuse read request's payload and the check of a read reply's digest.
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"

namespace OtpAccess {

// The 4-byte eFuse read request: one reserved word, 0 in every request.
class LPCEFuseReadCell {
public:
    std::int64_t Reserved = 0;

    void Reset() { Reserved = 0; }
    void Assign(std::int64_t data) { Reserved = data; }
    // Reserved, little-endian; throws std::out_of_range when it does not fit
    // 32 unsigned bits.
    SharedDefs::Bytes to_bytes() const;
};

// Parses data as an eFuse image (logging under ModName as the image does)
// and compares its stored digest with the SHA-256 of its first 116 bytes:
// 0 when they agree, CmdParaError when not (a digest cut short by data of
// 116 to 147 bytes never agrees). Logs nothing of its own. Data of fewer
// than 116 bytes cannot be parsed: std::out_of_range.
int CheckEFuseReadRspCell(const std::string& ModName, std::span<const std::uint8_t> data);

} // namespace OtpAccess
