#pragma once
// The Image component's logger. The component does not register its name:
// the main component's start-up does, and the lines carry the name from then on.
#include "Image/ImageConsts.h"
#include "Journal/ComponentLog.h"

#include <string>

namespace Image {

inline Journal::CModLog& ImgLog() {
    static const Journal::ComponentLog log(std::string(ModName), Journal::Registration::ByMainStartup);
    return log();
}

} // namespace Image
