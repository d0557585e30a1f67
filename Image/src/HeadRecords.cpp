/*
 * Serializes the fixed header records to bytes and back. Each to_bytes appends its fields in
 * declaration order with the little-endian writers. Each from_bytes first has RequireBytes check
 * that the span holds Size bytes, then reads the fields back from the same offsets.
 */
#include "Image/HeadRecords.h"

#include "RecordChecks.h"

namespace Image {

using SharedDefs::PutLe16;
using SharedDefs::PutLe32;
using SharedDefs::PutLe64;

Bytes VersionInfo::to_bytes() const {
    Bytes out;
    PutLe32(out, version);
    PutLe32(out, identifier);
    PutLe32(out, date);
    PutLe32(out, oemreserve);
    return out;
}

void VersionInfo::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("VersionInfo", data, Size);
    version = getint32(data);
    identifier = getint32(data.subspan(4));
    date = getint32(data.subspan(8));
    oemreserve = getint32(data.subspan(12));
}

Bytes CtlInfo::to_bytes() const {
    // hashtype and loadtype are single bytes, followed by the two-byte rate field, making four
    // bytes in all.
    Bytes out{hashtype, loadtype};
    PutLe16(out, baudratectrl);
    return out;
}

void CtlInfo::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("CtlInfo", data, Size);
    hashtype = data[0];
    loadtype = data[1];
    baudratectrl = static_cast<std::uint16_t>(data[2] | data[3] << 8);
}

Bytes ReservedArea::to_bytes() const {
    Bytes out;
    PutLe32(out, ReservedAreaId);
    PutLe32(out, ReservedAreaSize);
    // Reserved0_1 takes the last eight bytes, so the descriptor is 16 bytes long.
    PutLe64(out, Reserved0_1);
    return out;
}

void ReservedArea::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("ReservedArea", data, Size);
    ReservedAreaId = getint32(data);
    ReservedAreaSize = getint32(data.subspan(4));
    Reserved0_1 = getint64(data.subspan(8));
}

} // namespace Image
