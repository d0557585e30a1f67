// The eFuse image parser over any bytes (an image file, a burn payload, a
// read reply): data shorter than 116 bytes is refused by an exception, any
// other is parsed and written back exactly as it came (cut at 148 bytes),
// and the reply check agrees with the digest computed here.
#include "QuietLogs.h"
#include "Require.h"
#include "OtpAccess/EFuseReadCell.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

using Fuzz::Require;
using namespace OtpAccess;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    const std::span<const std::uint8_t> in(data, size);

    LPCEFuseRWCell image("");
    try {
        image.from_bytes(in);
    } catch (const std::out_of_range&) {
        Require(size < EFuseRawLen, "only data shorter than the raw image fails to parse");
        return 0;
    }
    Require(size >= EFuseRawLen, "data shorter than the raw image fails to parse");

    const auto kept = in.first(std::min(size, EFuseReadRspCellLen));
    const Bytes out = image.to_bytes();
    Require(std::equal(out.begin(), out.end(), kept.begin(), kept.end()), "the image writes back what it parsed");

    const int rc = CheckEFuseReadRspCell("", in);
    const bool digestHolds = size >= EFuseReadRspCellLen &&
                             SharedDefs::ShaDigest(in.first(EFuseRawLen)) ==
                                 Bytes(in.begin() + EFuseRawLen, in.begin() + EFuseReadRspCellLen);
    Require(rc == (digestHolds ? 0 : SharedDefs::CmdParaError), "the check passes exactly an intact digest");
    return 0;
}
