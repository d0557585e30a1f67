#pragma once
// Checks an eFuse configuration XML against an XSD schema and reports the
// reason of a failed check to the log.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OtpBuilder/XmlDocument.h"

struct _xmlSchema;

namespace OtpBuilder {

// A well-formed schema file that is no valid XML Schema; the text is
// libxml2's message.
class SchemaBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One diagnostic of a validation run, as libxml2 reports it.
struct XmlErrorEntry {
    int domain = 0;
    std::string domain_name;
    std::string filename;
    int level = 0;
    std::string level_name;
    int line = 0;
    std::string message; // without a trailing line break
    int type = 0;
    std::string type_name;
};

class Validator {
public:
    // Reads and compiles the schema at xsd_path. Throws XmlParseError when
    // the file cannot be read or is no well-formed XML, SchemaBuildError when
    // it is no valid schema. Logs nothing.
    explicit Validator(const std::string& xsd_path);
    ~Validator();
    Validator(const Validator&) = delete;
    Validator& operator=(const Validator&) = delete;

    // Checks xml_path against the schema as it parses it afresh (building no
    // tree); the run's diagnostics replace the error log. Throws
    // XmlParseError (error log untouched), and SharedDefs::UserBreak at a
    // stop. Logs nothing.
    bool validate(const std::string& xml_path);

    // The last error of the latest run as nine log lines ("domain_name: ",
    // "domain: ", "filename: ", "level: ", "level_name: ", "line: ",
    // "message: ", "type: ", "type_name: "): FileCheckErr. 0 and nothing
    // logged when the run left no error. Reads no file.
    int assert_validate(const std::string& xml_path) const;

    const std::vector<XmlErrorEntry>& error_log() const { return errors_; }

private:
    struct Free {
        void operator()(_xmlSchema* schema) const;
    };
    std::unique_ptr<_xmlSchema, Free> schema_;
    std::vector<XmlErrorEntry> errors_;
};

} // namespace OtpBuilder
