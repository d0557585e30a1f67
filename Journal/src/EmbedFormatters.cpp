/*
 * Both formatters render the fixed process-id format, and each puts that format back before
 * rendering if setFormatText changed it.
 */
#include "Formatters.h"

namespace Journal {

namespace {
constexpr const char* kProcessFormat = "[Process-%(process)s] %(message)s";
} // namespace

EmbedExeFormatter::EmbedExeFormatter() : Formatter(kProcessFormat), fmt_default(kProcessFormat) {}

std::string EmbedExeFormatter::format(const LogRecord& record) const {
    // A setFormatText call on this formatter is undone at the next record it renders, so the
    // process-id format is what gets written.
    if (formatText() != fmt_default) setFormatText(fmt_default);
    return Formatter::format(record);
}

EmbedFileFormatter::EmbedFileFormatter() : Formatter(kProcessFormat), fmt_default(kProcessFormat) {}

std::string EmbedFileFormatter::format(const LogRecord& record) const {
    if (formatText() != fmt_default) setFormatText(fmt_default);
    return Formatter::format(record);
}

} // namespace Journal
