#pragma once
// The two procedures every generator of the top configuration file shares:
// the logging switch and the safe rewrite.
#include <functional>
#include <optional>
#include <string>

#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// The top configuration file of one generator run.
struct GenTarget {
    std::string cfgfile;
};

// The last loaded top configuration file, or no value after the error
// "<op> failed, cfgfile(<path>) not exist" when nothing exists there.
// Throws std::logic_error while no configuration has been loaded.
std::optional<GenTarget> FindTopCfgFile(const char* op);

// The file's path with its last extension replaced by suffix
// (".../config.ini" -> ".../config.org.back"); a name's leading dots do
// not start an extension (".ini" -> ".ini.org.back").
std::string SiblingWithSuffix(const std::string& path, const std::string& suffix);

// Keeps the "Para" logger's info and debug lines on for the life of the
// object and puts back a muted switch on every way out.
class ParaLogOn {
public:
    ParaLogOn();
    ~ParaLogOn();
    ParaLogOn(const ParaLogOn&) = delete;
    ParaLogOn& operator=(const ParaLogOn&) = delete;

private:
    int logoff;
};

// Puts cf into the top configuration file and then runs report (which
// tells that the file was rewritten): the new content goes to a temporary
// file beside the file and takes its place in one rename, so a crash leaves
// the old or the new configuration, never a mix. The user's file stays
// theirs: a symlinked configuration keeps its link (the file it names is
// rewritten), the permission bits are kept, and what is not a regular file
// is refused. Temporary files that a crashed rewrite left beside the file
// go (SharedDefs::WriteFileAtomic); they are never put in place.
// Throws on file system failures, before report runs.
void SafeRewrite(const IniFile& cf, const GenTarget& target, const SharedDefs::ParaArgs& record,
                 const std::function<void()>& report);

} // namespace SetupArgs
