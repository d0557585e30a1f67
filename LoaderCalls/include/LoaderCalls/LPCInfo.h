#pragma once
// The third record of every loader exchange beside the frame and the reply:
// the sequence number the command goes out with and the burn status of the
// last accepted burn status reply. The manager advances CurCmdSequence by
// one (modulo 256) when the exchange ends, whatever its outcome.
#include <cstdint>
#include <string>

#include "LoaderCalls/LpcOwner.h"

namespace LoaderCalls {

class LPCCmd;
class LPCRsp;

class LPCInfo {
public:
    explicit LPCInfo(const LpcOwner& parent) : ModName(parent.GetModName()) {}
    explicit LPCInfo(std::string modName) : ModName(std::move(modName)) {}

    std::string ModName;
    std::uint8_t CurCmdSequence = 0;
    std::uint32_t DldStatus = 0;

    void Reset() {
        CurCmdSequence = 0;
        DldStatus = 0;
    }
    // "LPCInfo Dump:"; the field values are not shown.
    void Dump() const;
};

// The trace of a failed exchange: "DumpAll:", then the dumps of the frame,
// the reply and the exchange record.
void DumpAll(const std::string& ModName, LPCCmd& Cmd, const LPCRsp& Rsp, const LPCInfo& Info);

} // namespace LoaderCalls
