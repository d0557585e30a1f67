#pragma once
// How a component reaches its own module logger: one function-local object
// per component, made with the component's name (LogNames.h):
//
//   inline Journal::CModLog& ParaLog() {
//       static const Journal::ComponentLog log(Journal::LogNames::Para, Journal::Registration::ByMainStartup);
//       return log();
//   }
#include "Journal/LogMgr.h"

#include <atomic>
#include <string>

namespace Journal {

enum class Registration {
    // The component registers its name itself, when the object is made.
    OnFirstUse,
    // The main component's start-up registers the name; until then the
    // component's lines go through the dummy logger, without prefix.
    ByMainStartup,
};

class ComponentLog {
public:
    ComponentLog(std::string name, Registration registration);
    ComponentLog(const ComponentLog&) = delete;
    ComponentLog& operator=(const ComponentLog&) = delete;

    const std::string& Name() const { return name_; }

    // The logger to write with: the one registered under the name, or the
    // dummy logger while nobody has registered it. Looked up at each call
    // until found, then kept: registered loggers live as long as the process
    // and are never replaced.
    CModLog& operator()() const;

private:
    std::string name_;
    mutable std::atomic<CModLog*> found_{nullptr};
};

} // namespace Journal
