// The eFuse read request and the read reply's digest check.
#include "OtpAccess/EFuseReadCell.h"

#include <stdexcept>
#include <string>

#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"

namespace OtpAccess {

SharedDefs::Bytes LPCEFuseReadCell::to_bytes() const {
    if (Reserved < 0 || Reserved > 0xFFFFFFFFLL)
        throw std::out_of_range("LPCEFuseReadCell.Reserved " + std::to_string(Reserved) + " does not fit 32 bits");
    SharedDefs::Bytes out;
    SharedDefs::PutLe32(out, static_cast<std::uint32_t>(Reserved));
    return out;
}

int CheckEFuseReadRspCell(const std::string& ModName, std::span<const std::uint8_t> data) {
    // The image logs under the caller's name, as if the caller owned it.
    LPCEFuseRWCell image(ModName);
    image.from_bytes(data);
    return SharedDefs::ShaDigest(image.raw_bytes()) == image.HashValue ? 0 : SharedDefs::CmdParaError;
}

} // namespace OtpAccess
