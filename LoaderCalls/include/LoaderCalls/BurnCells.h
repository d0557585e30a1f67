#pragma once
// The burn-one trigger's payload (0x42), the extended command carrier
// (0xE0) and the payloads it carries: terminate mode (0x100), external
// storage erase (0x140) and external storage burn (0x142). to_bytes throws
// SharedDefs::CellRangeError for a field that does not fit its wire width
// and for a storage name longer than 15 UTF-8 bytes.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"

namespace LoaderCalls {

// ImageId, then the storage element (1, id) when StorageId is not 0.
class LPCBurnOneCell {
public:
    std::int64_t ImageId = 0;
    std::int64_t StorageIEI = 1;
    std::int64_t StorageId = 0;

    void Reset() { ImageId = StorageId = 0; }
    void Assign(std::int64_t imageId) { ImageId = imageId; }
    void SetOptStorage(std::int64_t OptStorageId) { StorageId = OptStorageId; }
    SharedDefs::Bytes to_bytes() const;
};

// TermMdIEI (1), TermMdType.
class ETCTermMdCell {
public:
    std::int64_t TermMdIEI = 1;
    std::int64_t TermMdType = 0;

    void Reset() { *this = ETCTermMdCell(); }
    void SetTermMdType(std::int64_t type) { TermMdType = type; }
    SharedDefs::Bytes to_bytes() const;
};

// IEI 0x10, name length, 15-byte name field, ImageId, BurnBaseAddr,
// BurnFileOffst, BurnFileSz (33 bytes). to_bytes sets ExtStorNameLen to the
// name's length in bytes.
class ETCBurnExtImgIE {
public:
    std::int64_t IEI = 0x10;
    std::int64_t ExtStorNameLen = 0;
    std::string ExtStorNameStr;
    std::int64_t ImageId = 0;
    std::int64_t BurnBaseAddr = 0;
    std::int64_t BurnFileOffst = 0;
    std::int64_t BurnFileSz = 0;

    void Reset();
    SharedDefs::Bytes to_bytes();
};

// IEI 0x12, name length, 15-byte name field, StorBaseAddr, EraseFileOffst,
// EraseFileSz (29 bytes). to_bytes sets ExtStorNameLen as above.
class ETCErsEFStorIE {
public:
    std::int64_t IEI = 0x12;
    std::int64_t ExtStorNameLen = 0;
    std::string ExtStorNameStr;
    std::int64_t StorBaseAddr = 0;
    std::int64_t EraseFileOffst = 0;
    std::int64_t EraseFileSz = 0;

    void Reset();
    // The range of one erase step.
    void Assign(std::int64_t MemAddr, std::int64_t MemSize) {
        EraseFileOffst = MemAddr;
        EraseFileSz = MemSize;
    }
    SharedDefs::Bytes to_bytes();
};

// ExtendCmd, ExtCmdDataLen, then the payload; keeps the reply data of a
// successful exchange.
class LPCExtendCmdCell {
public:
    explicit LPCExtendCmdCell(std::int64_t extendCmd) : ExtendCmd(extendCmd) {}

    std::int64_t ExtendCmd;
    // Fixed when the payload is assigned, not recomputed by to_bytes.
    std::int64_t ExtCmdDataLen = 0;
    std::optional<SharedDefs::Bytes> ExtCmdDataBytes;
    SharedDefs::Bytes RspDataBytes;

    void Reset();
    void AssignDataBytes(std::optional<SharedDefs::Bytes> data);
    SharedDefs::Bytes to_bytes() const;
    void SaveRspBytes(SharedDefs::Bytes data) { RspDataBytes = std::move(data); }
    const SharedDefs::Bytes& GetRspBytes() const { return RspDataBytes; }
};

} // namespace LoaderCalls
