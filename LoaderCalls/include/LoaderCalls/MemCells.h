#pragma once
// Payload cells of flash erase (0x10), memory read (0x21), memory write
// (0x22) and flash block read (0x24), and the optional target storage of a
// burn-one. Numeric fields hold any integer; to_bytes lays them out
// little-endian and throws SharedDefs::CellRangeError for one that does not
// fit its wire width, so no frame is built from it.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"

namespace LoaderCalls {

class LPCOptPara {
public:
    std::int64_t StorageId = 0; // 0: no storage given
    void SetOptStorage(std::int64_t OptStorageId) { StorageId = OptStorageId; }
};

// EraseLen, EraseAddr (8 bytes).
class LPCMemEraseCell {
public:
    std::int64_t EraseAddr = 0;
    std::int64_t EraseLen = 0;

    void Reset() { EraseLen = EraseAddr = 0; }
    void Assign(std::int64_t addr, std::int64_t len) {
        EraseAddr = addr;
        EraseLen = len;
    }
    SharedDefs::Bytes to_bytes() const;
};

// RdLen, RdAddr (8 bytes).
class LPCMemRdCell {
public:
    std::int64_t RdAddr = 0;
    std::int64_t RdLen = 0;

    void Reset() { RdLen = RdAddr = 0; }
    void Assign(std::int64_t addr, std::int64_t len) {
        RdAddr = addr;
        RdLen = len;
    }
    SharedDefs::Bytes to_bytes() const;
};

// WrLen, WrAddr, then the data unchanged (not compared with WrLen).
class LPCMemWrCell {
public:
    std::int64_t WrAddr = 0;
    std::int64_t WrLen = 0;
    std::optional<SharedDefs::Bytes> Data;

    void Reset() {
        WrLen = WrAddr = 0;
        Data.reset();
    }
    void Assign(std::int64_t addr, std::int64_t len) {
        WrAddr = addr;
        WrLen = len;
    }
    void AssignWrData(SharedDefs::Bytes data) { Data = std::move(data); }
    SharedDefs::Bytes to_bytes() const;
};

// RdLen (blocks, always 1) and RdAddr; then the storage element (1, id)
// when StorageId is not 0; then, when ExtStorInfoExist is 1, the external
// storage element: 2, three reserved bytes, the name length byte and the
// name in a 15-byte field (8, 10, 28 or 30 bytes).
class LPCFlhBlkRdCell {
public:
    std::int64_t RdLen = 0;
    std::int64_t RdAddr = 0;
    std::int64_t StorageIEI = 1;
    std::int64_t StorageId = 0;
    int ExtStorInfoExist = 0;
    std::int64_t ExtStorInfoIEI = 2;
    std::int64_t ExtStorInfoRsv = 0;
    // The name's length in UTF-8 bytes; a name longer than the field is
    // refused by to_bytes.
    std::int64_t ExtStorNameLen = 0;
    std::string ExtStorNameArr;

    // The name and its length are kept; they are not sent until
    // SetOptExtStorInfo again.
    void Reset() {
        RdLen = RdAddr = StorageId = 0;
        ExtStorInfoExist = 0;
    }
    void SetOptStorage(std::int64_t OptStorageId) { StorageId = OptStorageId; }
    void SetOptExtStorInfo(std::string ExtStorName, std::int64_t NameLen) {
        ExtStorInfoExist = 1;
        ExtStorNameLen = NameLen;
        ExtStorNameArr = std::move(ExtStorName);
    }
    void Assign(std::int64_t addr) {
        RdLen = 1;
        RdAddr = addr;
    }
    SharedDefs::Bytes to_bytes() const;
};

} // namespace LoaderCalls
