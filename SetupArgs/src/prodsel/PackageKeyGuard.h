#pragma once
// Ini files that come with a package (a product's base ini and overwrite ini
// from the package's product manager file) are outside input: they may not
// set the keys that make the host run a command, and changes they make to
// security settings are logged so that an operator sees them.
#include <string>

namespace SetupArgs {

// [control] externreset and [test] test_protocol.
bool IsHostCmdKey(const std::string& section, const std::string& key);

// Logs that a package ini's value of a host command key was not taken.
void LogHostCmdKeyKept(const char* op, const std::string& section, const std::string& key);

// The "<op> <section>[<key>]=<value> update" line: at warning level for
// [security] keys, else at debug level.
void LogItemUpdate(const char* op, const std::string& section, const std::string& key, const std::string& value);

} // namespace SetupArgs
