#pragma once
// The generator's logger "EFuse": every line of the component goes through
// it. The component registers the name itself.
#include "Journal/ComponentLog.h"

namespace OtpBuilder {

inline constexpr char ModName[] = "EFuse";

inline Journal::CModLog& Log() {
    static const Journal::ComponentLog log(ModName, Journal::Registration::OnFirstUse);
    return log();
}

} // namespace OtpBuilder
