#pragma once
// Payloads of the flash UUID read (0x25) and the miscellaneous fetch (0x26),
// and the context that carries a fetch's cell in and its reply data out.
#include <cstdint>
#include <optional>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/Constants.h"

namespace LoaderCalls {

// The storage element 01 E0: the system always asks for the AP flash.
class LPCUUIDRdCell {
public:
    std::int64_t StorageIEI = 1;
    std::int64_t StorageId = SharedDefs::StorIdApFlash;

    void Reset() { *this = LPCUUIDRdCell(); }
    SharedDefs::Bytes to_bytes() const; // throws SharedDefs::CellRangeError
};

// FetchInst (32-bit), then the parameter bytes when there are any.
class LPCMiscFetchCell {
public:
    std::int64_t FetchInst = 0; // MiscFetchChipIDInst or MiscFetchFbDevVerInst
    SharedDefs::Bytes InstParaData;

    void Reset() { *this = LPCMiscFetchCell(); }
    void SetInstPara(SharedDefs::Bytes ParaBytes) { InstParaData = std::move(ParaBytes); }
    SharedDefs::Bytes to_bytes() const; // throws SharedDefs::CellRangeError
};

class LPCMiscFetchRspData {
public:
    SharedDefs::Bytes FetchRspBytes;

    void Reset() { FetchRspBytes.clear(); }
    void SetRspBytes(SharedDefs::Bytes bytes) { FetchRspBytes = std::move(bytes); }
    const SharedDefs::Bytes& to_bytes() const { return FetchRspBytes; }
};

// Both slots hold no value until set; the reply data only after a fetch
// that succeeded with data.
class LPCMiscFetchCtx {
public:
    std::optional<LPCMiscFetchCell> tMiscFetchCell;
    std::optional<SharedDefs::Bytes> tMiscFetchRspData;

    void SetFetchCell(LPCMiscFetchCell FetchCell) { tMiscFetchCell = std::move(FetchCell); }
    const std::optional<LPCMiscFetchCell>& GetFetchCell() const { return tMiscFetchCell; }
    void SetFetchRspData(SharedDefs::Bytes FetchRspData) { tMiscFetchRspData = std::move(FetchRspData); }
    const std::optional<SharedDefs::Bytes>& GetFetchRspData() const { return tMiscFetchRspData; }
};

} // namespace LoaderCalls
