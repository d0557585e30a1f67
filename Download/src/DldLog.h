#pragma once
// The logger a record or manager writes to: the one registered under its
// owner's line name.
#include <string>

#include "Journal/LogMgr.h"
#include "SharedDefs/StrFormat.h"

namespace Download {

inline Journal::CModLog& ModLogOf(const std::string& modName) {
    return Journal::LogMgr::Instance().ModLog(modName);
}

using SharedDefs::StrFormat;

} // namespace Download
