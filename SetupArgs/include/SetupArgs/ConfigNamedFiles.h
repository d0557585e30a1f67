#pragma once
// The files a configuration text names, as far as the text can be read, for
// the log outputs to keep off before (or without) a load that gets through:
// a load that stops at a typo has not yet reached the files named after it.
#include <string>
#include <vector>

namespace SetupArgs {

// Every value of a "key = value" or "key: value" line of cfgfile that names
// an existing file, taken as the load takes it: against the configuration's
// folder and against the tool folder. Read line by line without the ini
// rules, so that a text the reader refuses still gives its names; a file that
// cannot be read gives none.
std::vector<std::string> FilesNamedInConfig(const std::string& cfgfile);

} // namespace SetupArgs
