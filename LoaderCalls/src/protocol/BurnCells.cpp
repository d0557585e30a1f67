/*
 * Encodes burn-related request cells into bytes through CellWriter, each field written at a fixed
 * width under a label. The external image element and the external erase-storage element share a
 * leading IEI, name length and name field. Their to_bytes also stores the checked name length back
 * into the object. Reset returns each element to its own IEI with every other field zeroed or
 * emptied.
 */
#include "LoaderCalls/BurnCells.h"

#include "NameField.h"
#include "SharedDefs/CellWriter.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::CellWriter;

namespace {

// IEI, the name's byte count and the name field, shared by both elements.
CellWriter NamedElement(std::int64_t iei, std::int64_t& nameLen, const std::string& name) {
    CellWriter w;
    w.U8(iei, "IEI");
    // CheckNameField's result becomes both the sent length byte and the caller's ExtStorNameLen,
    // so the stored length matches the name as encoded.
    nameLen = static_cast<std::int64_t>(CheckNameField(name));
    w.U8(nameLen, "ExtStorNameLen");
    PutNameField(w, name);
    return w;
}

} // namespace

Bytes LPCBurnOneCell::to_bytes() const {
    CellWriter w;
    w.U32(ImageId, "ImageId");
    // The storage pair is optional: a StorageId of 0 leaves only the image id in the cell.
    if (StorageId != 0) w.U8(StorageIEI, "StorageIEI").U8(StorageId, "StorageId");
    return w.Take();
}

Bytes ETCTermMdCell::to_bytes() const { return CellWriter().U8(TermMdIEI, "TermMdIEI").U8(TermMdType, "TermMdType").Take(); }

void ETCBurnExtImgIE::Reset() {
    IEI = 0x10;
    ExtStorNameLen = 0;
    ExtStorNameStr.clear();
    ImageId = BurnBaseAddr = BurnFileOffst = BurnFileSz = 0;
}

Bytes ETCBurnExtImgIE::to_bytes() {
    CellWriter w = NamedElement(IEI, ExtStorNameLen, ExtStorNameStr);
    w.U32(ImageId, "ImageId")
        .U32(BurnBaseAddr, "BurnBaseAddr")
        .U32(BurnFileOffst, "BurnFileOffst")
        .U32(BurnFileSz, "BurnFileSz");
    return w.Take();
}

void ETCErsEFStorIE::Reset() {
    IEI = 0x12;
    ExtStorNameLen = 0;
    ExtStorNameStr.clear();
    StorBaseAddr = EraseFileOffst = EraseFileSz = 0;
}

Bytes ETCErsEFStorIE::to_bytes() {
    CellWriter w = NamedElement(IEI, ExtStorNameLen, ExtStorNameStr);
    w.U32(StorBaseAddr, "StorBaseAddr").U32(EraseFileOffst, "EraseFileOffst").U32(EraseFileSz, "EraseFileSz");
    return w.Take();
}

void LPCExtendCmdCell::Reset() {
    ExtendCmd = 0;
    ExtCmdDataLen = 0;
    ExtCmdDataBytes.reset();
    RspDataBytes.clear();
}

// The length follows the data, so an empty optional gives 0 and no tail, and the encoded length
// never disagrees with the bytes appended.
void LPCExtendCmdCell::AssignDataBytes(std::optional<Bytes> data) {
    ExtCmdDataLen = data ? static_cast<std::int64_t>(data->size()) : 0;
    ExtCmdDataBytes = std::move(data);
}

Bytes LPCExtendCmdCell::to_bytes() const {
    CellWriter w;
    w.U32(ExtendCmd, "ExtendCmd").U32(ExtCmdDataLen, "ExtCmdDataLen");
    // The data go raw after the two 32-bit fields, with no further length or padding.
    if (ExtCmdDataBytes) w.Raw(*ExtCmdDataBytes);
    return w.Take();
}

} // namespace LoaderCalls
