#pragma once
// Where configured files lie. Tool files (the default "config.ini", the CJK
// marker file, "cfg.digest", the package extractor, product-selection files)
// are relative to the tool folder, the folder of this component's library
// (which sits beside the programs). Image, key and package files named in the
// configuration are relative to the folder of the top configuration file.
//
// The textual rules (absolute test, normalising, folder part, joining) take
// the platform as an argument, so that the Windows rules are exercised on
// Linux as well; the file-system operations use the host platform.
#include <optional>
#include <string>
#include <string_view>

#include "SharedDefs/FileCause.h"

namespace SetupArgs {

enum class Platform { Linux, Windows };

// The platform this build runs on.
Platform HostPlatform();

// --- Textual rules ---------------------------------------------------------
// Linux: begins with "/". Windows: after an optional drive letter and colon,
// begins with "\" or "/" (so "\dir" is absolute and "C:dir" is not).
bool IsAbsPath(std::string_view path, Platform plat);
// Drops repeated separators and "." parts, lets ".." remove the part before
// it (at the root it is dropped); on Windows every "/" becomes "\". An empty
// result is ".".
std::string NormPath(std::string_view path, Platform plat);
// Everything before the last separator; a root keeps its separator
// ("/a" -> "/", "C:\a" -> "C:\"); "" for a bare name.
std::string DirPart(std::string_view path, Platform plat);
// The resolution rule of GetDefaultAbsFile and GetImageAbsFile: an absolute
// fname unchanged, "" unchanged, else base joined with fname and normalised.
std::string ResolveAgainst(const std::string& base, const std::string& fname, Platform plat);

// --- Folders and files -----------------------------------------------------
// The tool folder, absolute, without trailing separator. Throws
// std::runtime_error when neither this library's path nor the program's path
// can be found.
std::string GetPyExeScriptDir();
// A tool file resolved against the tool folder.
std::string GetDefaultAbsFile(const std::string& fname);
// "config.ini" in the tool folder.
std::string GetDefaultCfgFile();

// Makes cfgfile the top configuration file: 0, or FileNotExistErr (with an
// error line) for an empty or missing name or a name that does not exist; the
// previous file is then kept. A relative name is taken from the current
// working folder.
int SetTopCfgFile(const std::optional<std::string>& cfgfile);
// A configuration file that does not exist: logs "<op> failed, cfgfile(<name>)
// not exist", naming for a relative name the folder it was looked up from
// (the current folder), notes the cause for the command's closing line, and
// returns FileNotExistErr.
int CfgFileNotExist(const char* op, const std::string& name);
// The top configuration file, absolute; no value before the first accepted set.
std::optional<std::string> GetTopCfgFile();
// While it lives, this thread takes cfgfile (an existing file) for the top
// configuration file, and no other thread sees it: a check of a file that
// becomes the top one only if the check gets through resolves its names as
// a load of it will.
class TopCfgFileOnThisThread {
public:
    explicit TopCfgFileOnThisThread(const std::string& cfgfile);
    ~TopCfgFileOnThisThread();
    TopCfgFileOnThisThread(const TopCfgFileOnThisThread&) = delete;
    TopCfgFileOnThisThread& operator=(const TopCfgFileOnThisThread&) = delete;

private:
    std::string path;
    const std::string* before;
};
// The folder of the top configuration file. Throws std::logic_error while no
// top configuration file is set.
std::string GetPkgCfgFileAbsDir();
// Where the load looked up a file named in the configuration: the
// configuration's folder, or the tool folder for the agent where the load
// took it from there (fromToolFolder).
SharedDefs::PathLookup ConfiguredFileLookup(bool fromToolFolder);
// An image, key or package file resolved against the configuration folder;
// throws std::logic_error for a relative name while no top configuration
// file is set.
std::string GetImageAbsFile(const std::string& fname);

// On Linux every "\" becomes "/"; on Windows the path comes back unchanged.
std::string TransPlatPath(const std::string& path_cur, Platform plat = HostPlatform());

} // namespace SetupArgs
