#pragma once
// Fuzz targets log nothing: the components log every refusal, and writing
// those lines would cost more than parsing the input.
#include "Journal/LogFacility.h"

#include <memory>

namespace Fuzz {

inline void QuietLogs() {
    class Discard : public Journal::Handler {
        void emit(const Journal::LogRecord&, const std::string&) override {}
    };
    Journal::Logger& root = Journal::RootLogger();
    // Components that configure logging when their library loads have
    // already attached the default outputs.
    for (const auto& h : root.handlers()) {
        root.removeHandler(h);
        h->close();
    }
    // Without any output, warnings would still reach standard error.
    root.addHandler(std::make_shared<Discard>());
    root.setLevel(Journal::Level::Critical);
}

} // namespace Fuzz
