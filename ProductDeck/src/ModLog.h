#pragma once
// The component's logger, fetched anew for each message.
#include <string>

#include "Journal/LogMgr.h"

namespace ProductDeck {

inline constexpr const char* kModName = "ProductDeck";

inline Journal::CModLog& ModLog(const std::string& name = kModName) {
    return Journal::LogMgr::Instance().ModLog(name);
}

} // namespace ProductDeck
