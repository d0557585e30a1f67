#pragma once
// Readings of the parameter record shared by the header builders.
#include <cstdint>
#include <optional>

#include "CurveKeys/KeyArgs.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ParaArgs.h"

namespace Image::prep {

// The identifier the caller set for the image being prepared (0 when unset).
inline std::uint32_t ImgIdOf(const SharedDefs::ParaArgs& args) {
    return static_cast<std::uint32_t>(args.imgid.value_or(0));
}

inline bool IsCurve224(const SharedDefs::ParaArgs& args) { return args.curve_type == "curve_224"; }

// Burn address for the header: the caller's burnaddr, else the configured
// address of a system, bootloader or second bootloader image (0 when its
// section gives none), so that a head file made from the configuration is
// one the burn takes; none for other images.
inline std::optional<std::uint32_t> HeadBurnAddr(const SharedDefs::ParaArgs& args) {
    if (args.burnaddr) return static_cast<std::uint32_t>(*args.burnaddr);
    switch (ImgIdOf(args)) {
    case DKBIDENTIFIER: return static_cast<std::uint32_t>(args.sysburnaddr.value_or(0));
    case OBMIDENTIFIER: return static_cast<std::uint32_t>(args.blburnaddr.value_or(0));
    case OBSIDENTIFIER: return static_cast<std::uint32_t>(args.bl2burnaddr.value_or(0));
    default: return std::nullopt;
    }
}

} // namespace Image::prep
