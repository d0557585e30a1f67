#pragma once
// The component's logger. The component registers its name itself, at its
// start-up (Startup.cpp).
#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace ProductDeck {

inline constexpr const char* kModName = Journal::LogNames::ProductDeck;

inline Journal::CModLog& ModLog() {
    static const Journal::ComponentLog log(kModName, Journal::Registration::OnFirstUse);
    return log();
}

} // namespace ProductDeck
