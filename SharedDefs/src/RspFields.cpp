/*
 * Fills a response's fields from a frame's six fixed bytes, optional data and FCS. FrameBytes lays
 * them back out in that order, with the FCS added only on request.
 */
#include "SharedDefs/RspFields.h"

namespace SharedDefs {

void RspFields::Reset() { *this = RspFields{}; }

void RspFields::UnpackFix(std::span<const std::uint8_t> msgFix) {
    // msgFix must hold at least six bytes; each one is read by index without a check.
    Command = msgFix[0];
    Sequence = msgFix[1];
    CID = msgFix[2];
    NCID = msgFix[3];
    Status = msgFix[4];
    Lenth = msgFix[5];
}

void RspFields::UnpackData(std::span<const std::uint8_t> msgData) { Data.emplace(msgData.begin(), msgData.end()); }

void RspFields::UnpackFCS(std::span<const std::uint8_t> fcsData) { FCS = getint32(fcsData); }

Bytes RspFields::FrameBytes(bool withFcs) const {
    Bytes out{Command, Sequence, CID, NCID, Status, Lenth};
    if (Data) PutBytes(out, *Data);
    if (withFcs) PutLe32(out, FCS);
    return out;
}

} // namespace SharedDefs
