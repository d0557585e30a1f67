// The "logging.conf" reader on any text. It reads the file as plain data and
// refuses a fault with LogConfigError only. Every format it accepts must
// render a record.
#include "LogConfigParser.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using Journal::Formatter;
using Journal::LogConfig;
using Journal::LogConfigError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    LogConfig cfg;
    try {
        cfg = Journal::ParseLogConfig(in, "/cfg");
    } catch (const LogConfigError&) {
        return 0;
    }
    Journal::LogRecord record;
    record.message = "message";
    record.loggerName = "Fuzz";
    for (const auto& out : cfg.outputs) {
        Fuzz::Require(out.kind == "console" || out.kind == "file", "an output is a console or a file");
        Fuzz::Require(out.kind == "console" || out.filename.rfind("/", 0) == 0, "file names are made absolute");
        if (out.format) Formatter(*out.format).format(record);
    }
    return 0;
}
