#pragma once
// The logging facility as tests need it, built on Journal's public API: back
// to its state when a process starts, and a capture of what reaches it.
#include "Journal/LogMgr.h"
#include "Journal/Paths.h"

namespace TestSupport {

// Closes and removes every output of the root logger, puts its level back to
// warning, forgets argument 0 given by SetArgv0 and switches the dummy logger
// back on. Named loggers keep their switch: a test that mutes one switches it
// back itself.
inline void ResetLogging() {
    Journal::Logger& root = Journal::RootLogger();
    for (const auto& h : root.handlers()) {
        root.removeHandler(h);
        h->close();
    }
    root.setLevel(Journal::Level::Warning);
    Journal::SetArgv0(nullptr);
    Journal::LogMgr::Instance().DummyModLog().setOn();
}

} // namespace TestSupport
