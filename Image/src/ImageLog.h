#pragma once
// The Image component's logger, looked up at every line so that a logger
// registered after load is picked up.
#include "Image/ImageConsts.h"
#include "Journal/LogMgr.h"

#include <string>

namespace Image {

inline Journal::CModLog& ImgLog() { return Journal::LogMgr::Instance().ModLog(std::string(ModName)); }

} // namespace Image
