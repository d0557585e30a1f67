#pragma once
// Reader of "logging.conf": an ini-style file read as plain data, never
// evaluated. The layout is described in Journal/README.md.
#include "Journal/LogFacility.h"

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Journal {

struct OutputSpec {
    std::string name;            // the part after "handler_"
    std::string kind;            // "console" or "file"
    std::string filename;        // file: made absolute against the file's folder
    std::string mode = "a";      // file: "w", "w+", "a" or "a+"
    bool delay = false;          // file: open at the first record
    std::optional<Level> level;  // none: lets everything through
    std::optional<std::string> format;
};

struct LogConfig {
    std::optional<Level> rootLevel;
    std::vector<OutputSpec> outputs; // in the order of [root] handlers
};

class LogConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the text; relative file names are joined to baseDir. Every fault
// (syntax, unknown section or key, bad value, unknown placeholder in a format)
// throws LogConfigError naming the line.
LogConfig ParseLogConfig(std::istream& in, const std::string& baseDir);

} // namespace Journal
