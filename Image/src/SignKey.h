#pragma once
// The key that signs a system or bootloader header, as the configuration
// names it. A header is left unsigned only when the configuration names no
// key file for it; a named file that is missing, a folder, unreadable or not a
// key of the configured curve refuses the header, since an unsigned image
// would reach a board that expects a signed one.
#include <cstdint>
#include <memory>
#include <optional>

#include "CurveKeys/KeyPair.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace Image::signkey {

struct SignKey {
    int code = 0;                                // 0, or the refusal's result code (logged)
    std::shared_ptr<const CurveKeys::KeyPair> key; // none: the header stays unsigned
    // A bootloader's copy of the application public key, when one is named.
    std::optional<SharedDefs::Bytes> apppub;
};

// For the image identifier imgid; other images than system and bootloader
// are never signed. An image left unsigned is warned about when
// warnUnsigned. Throws std::invalid_argument for an unknown curve type.
SignKey Resolve(const SharedDefs::ParaArgs& args, std::uint32_t imgid, bool warnUnsigned = true);

} // namespace Image::signkey
