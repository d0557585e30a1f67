/*
 * Encodes the UUID read cell as the storage IEI and id bytes, and the fetch cell as its
 * instruction followed by raw parameter bytes.
 */
#include "LoaderCalls/FetchCells.h"

#include "SharedDefs/CellWriter.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::CellWriter;

Bytes LPCUUIDRdCell::to_bytes() const {
    return CellWriter().U8(StorageIEI, "StorageIEI").U8(StorageId, "StorageId").Take();
}

Bytes LPCMiscFetchCell::to_bytes() const { return CellWriter().U32(FetchInst, "FetchInst").Raw(InstParaData).Take(); }

} // namespace LoaderCalls
