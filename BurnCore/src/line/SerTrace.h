#pragma once
// The serial trace of a line: with bit 0 of args.trc_ser_int set, the line
// prefix + msgstr goes to the logger at info level. A failure while tracing
// is logged as failText and goes no further.
#include <string>

#include "Journal/LogMgr.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

inline void SerTrace(const Journal::CModLog& log, const SharedDefs::ParaArgs& args, const char* prefix,
                     const std::string& msgstr, const char* failText) {
    try {
        if ((args.trc_ser_int & 1) == 1) log.log(prefix + msgstr);
    } catch (...) {
        log.log(failText);
    }
}

} // namespace BurnCore
