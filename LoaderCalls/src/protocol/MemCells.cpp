/*
 * Encodes the memory request cells to wire bytes with CellWriter, always putting the length field
 * before the address field. Each field is named so that a value too wide for its width is refused,
 * not cut. Optional parts are added only when their flag or value asks for them.
 */
#include "LoaderCalls/MemCells.h"

#include "NameField.h"
#include "SharedDefs/CellWriter.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::CellWriter;

Bytes LPCMemEraseCell::to_bytes() const { return CellWriter().U32(EraseLen, "EraseLen").U32(EraseAddr, "EraseAddr").Take(); }

Bytes LPCMemRdCell::to_bytes() const { return CellWriter().U32(RdLen, "RdLen").U32(RdAddr, "RdAddr").Take(); }

Bytes LPCMemWrCell::to_bytes() const {
    CellWriter w;
    w.U32(WrLen, "WrLen").U32(WrAddr, "WrAddr");
    // With no Data, only the 8-byte header is written. Data goes out whole, even when it is longer
    // than WrLen.
    if (Data) w.Raw(*Data);
    return w.Take();
}

Bytes LPCFlhBlkRdCell::to_bytes() const {
    CellWriter w;
    w.U32(RdLen, "RdLen").U32(RdAddr, "RdAddr");
    // The storage element appears only for a nonzero StorageId. The external element below does
    // not depend on it.
    if (StorageId != 0) w.U8(StorageIEI, "StorageIEI").U8(StorageId, "StorageId");
    // The external storage element is added only when ExtStorInfoExist is exactly 1.
    if (ExtStorInfoExist != 1) return w.Take();
    w.U8(ExtStorInfoIEI, "ExtStorInfoIEI").U24(ExtStorInfoRsv, "ExtStorInfoRsv").U8(ExtStorNameLen, "ExtStorNameLen");
    PutNameField(w, ExtStorNameArr);
    return w.Take();
}

} // namespace LoaderCalls
