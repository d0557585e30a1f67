#pragma once
// The files a configuration text names, as the ini reader reads the text, for
// the log outputs to keep off after a load that did not get through: a load
// that stops at a typo has not yet reached the files named after it.
#include <string>
#include <vector>

namespace SetupArgs {

// Every value of cfgfile, read with the ini reader's rules (references
// expanded, DEFAULT keys seen in every section, continued lines), that names
// an existing file, taken as the load takes a configured path: an absolute
// one as it is, a relative one against the configuration's folder and against
// the tool folder, each with and without its "\" turned to "/". A value the
// reader cannot give (a reference to a missing key) names nothing.
//
// Where the reader cannot take the text whole (a line without separator, a
// key given twice, bytes that are not UTF-8, references that expand past its
// bound, ...), the list is the union of what it gives with its refused lines
// passed over and a plain reading of every "key = value" / "key: value" line
// and of the lines that continue a value, each value as written and without
// the quotes around it: the names of a text are never fewer for a line the
// reader refuses. A file that cannot be read gives none.
std::vector<std::string> FilesNamedInConfig(const std::string& cfgfile);

} // namespace SetupArgs
