#pragma once
// The files a configuration text names, as the ini reader reads the text, for
// the log outputs to keep off after a load that did not get through: a load
// that stops at a typo has not yet reached the files named after it.
#include <string>
#include <vector>

namespace SetupArgs {

struct NamedFiles {
    std::vector<std::string> files;
    // Why the text's names could not all be listed, "" when they were: the
    // text is past the reader's size cap, its references expand past the
    // reader's bound, or they make more values than are looked at. Any file
    // may then be one of its names.
    std::string unlisted;
};

// Every value of cfgfile, read with the ini reader's rules (references
// expanded, DEFAULT keys seen in every section, continued lines), that names
// an existing file, taken as the load takes a configured path: an absolute
// one as it is, a relative one against every folder the load may resolve it
// from, each with and without its "\" turned to "/". Those folders are the
// top configuration file's (topCfgFile, "" while none is set), the folder of
// cfgfile and the tool folder. A value the reader cannot give (a reference
// to a missing key) names nothing.
//
// Where the reader cannot take the text whole (a line without separator, a
// key given twice, bytes that are not UTF-8, references that expand past its
// bound, ...), the list is the union of what it gives with its refused lines
// passed over and a plain reading of every "key = value" / "key: value" line
// and of the lines that continue a value, each value as written and without
// the quotes around it: the names of a text are never fewer for a line the
// reader refuses. A file that cannot be read otherwise than for its size
// gives none.
NamedFiles FilesNamedInConfig(const std::string& cfgfile, const std::string& topCfgFile);

// Why a text's names are not all listed when they need more lookups of the
// system than a text of its size may make (one per 256 bytes of it, never
// fewer than 2048): unlisted is the file's path, ": " and these words.
inline constexpr const char* kPastLookups = "its names lie in more folders than are looked in for a text of its size";

// While one lives on a thread, the configuration text a load there reads and
// the reader refuses is kept with what the reader gives of it, so that
// FilesNamedInConfig on that thread, for that file with its text unchanged,
// does not parse it a second time. What is kept goes with the last scope.
class KeepRefusedReads {
public:
    KeepRefusedReads();
    ~KeepRefusedReads();
    KeepRefusedReads(const KeepRefusedReads&) = delete;
    KeepRefusedReads& operator=(const KeepRefusedReads&) = delete;
};

} // namespace SetupArgs
