#pragma once
// Ini files that come with a package (a product's base ini and overwrite ini
// from the package's product manager file) are outside input: they may not
// set the keys that make the host run a command, nor make the tool write
// outside its own folders, and changes they make to security settings are
// logged so that an operator sees them.
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// [control] externreset and [test] test_protocol.
bool IsHostCmdKey(const std::string& section, const std::string& key);

// Logs that a package ini's value of a host command key was not taken.
void LogHostCmdKeyKept(const char* op, const std::string& section, const std::string& key);

// The paths that the tool writes to (an image copied from a package, a
// header file written beside its body): blpath, syspath, cp_syspath and
// headpath, and filepath of the flexfile and pkgflx sections.
bool IsImagePathKey(const std::string& section, const std::string& key);

// 0 when value, resolved as the configuration load will resolve it, lies
// inside the tool folder or inside the regeneration folder of args (when
// set) and is none of the tool's own files; else ParameterError after
// "<op> <section>[<key>]=<value> of a package ini lies outside the tool
// folder and the regeneration folder (<resolved>), refused" or
// "<op> <section>[<key>]=<value> of a package ini refused, <resolved> is
// <which file> ...".
int PackagePathRefused(const char* op, const SharedDefs::ParaArgs& args, const std::string& section,
                       const std::string& key, const std::string& value);

// The "<op> <section>[<key>]=<value> update" line: at warning level for
// [security] keys, else at debug level.
void LogItemUpdate(const char* op, const std::string& section, const std::string& key, const std::string& value);

} // namespace SetupArgs
