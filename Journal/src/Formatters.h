#pragma once
// Formatters that put the process id in front of each message:
// "[Process-1234] <message>", with no time and no level. Command-line runs give
// an EmbedExeFormatter to every console output.
#include "Journal/LogFacility.h"

#include <string>

namespace Journal {

class EmbedExeFormatter : public Formatter {
public:
    EmbedExeFormatter();
    // Puts fmt_default back in force, then renders as the plain formatter.
    std::string format(const LogRecord& record) const override;

    const std::string fmt_default;
};

class EmbedFileFormatter : public Formatter {
public:
    EmbedFileFormatter();
    std::string format(const LogRecord& record) const override;

    const std::string fmt_default;
};

} // namespace Journal
