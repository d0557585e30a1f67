/*
 * Path handling for two conventions, Linux and Windows. It detects separators, finds drive and UNC
 * prefixes, normalises a path lexically, splits off its folder and joins a relative name onto a
 * base, all on strings except where the current folder is read. A process-wide top configuration
 * file is set under a mutex and can be overridden on one thread by a TopCfgFileOnThisThread scope.
 * Image names and the package configuration folder are resolved against that top file, while
 * default names are resolved against the tool folder. CfgFileNotExist logs and records why a
 * configuration file could not be opened and returns FileNotExistErr.
 */
#include "SetupArgs/PathRules.h"

#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"

#include "Journal/Paths.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "CfgLoadLog.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

namespace {

// On Linux only '/' separates; on Windows both '/' and '\\' do.
bool IsSep(char c, Platform plat) { return c == '/' || (plat == Platform::Windows && c == '\\'); }

char SepOf(Platform plat) { return plat == Platform::Windows ? '\\' : '/'; }

// Only a letter and a colon are checked, so a drive-relative "C:x" matches as well as "C:\\x".
bool HasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The drive part of a Windows path: "C:" or the "\\server\share" of a UNC
// path; "" on Linux and for paths without one.
std::string_view DrivePart(std::string_view p, Platform plat) {
    if (plat != Platform::Windows) return {};
    if (HasDriveLetter(p)) return p.substr(0, 2);
    // A UNC prefix is two separators followed by a server name. For "\\\\srv\\share\\x",
    // server_end stops at 5 and share_end at 11, which gives "\\\\srv\\share".
    if (p.size() > 2 && IsSep(p[0], plat) && IsSep(p[1], plat) && !IsSep(p[2], plat)) {
        std::size_t server_end = 2;
        while (server_end < p.size() && !IsSep(p[server_end], plat)) ++server_end;
        std::size_t share_end = server_end + 1;
        while (share_end < p.size() && !IsSep(p[share_end], plat)) ++share_end;
        // A separator after the server and a non-empty share are both required, so "\\\\srv" and
        // "\\\\srv\\" have no drive part.
        if (server_end < p.size() && share_end > server_end + 1) return p.substr(0, share_end);
    }
    return {};
}

std::mutex gTopMu;
// Shared by all threads and read or written only under gTopMu.
std::optional<std::string> gTopCfgFile;
// The file this thread reads as the top one while a TopCfgFileOnThisThread lives.
thread_local const std::string* tTopHere = nullptr;

// cfgfile as the top configuration file holds it: absolute, normalised.
std::string TopPathOf(const std::string& cfgfile) {
    std::string abs = cfgfile;
    // A relative name is prefixed with the current folder at the time of the call, so the stored
    // path does not follow later folder changes.
    if (!IsAbsPath(abs, HostPlatform())) abs = std::filesystem::current_path().string() + SepOf(HostPlatform()) + abs;
    return NormPath(abs, HostPlatform());
}

} // namespace

Platform HostPlatform() {
#ifdef _WIN32
    return Platform::Windows;
#else
    return Platform::Linux;
#endif
}

bool IsAbsPath(std::string_view path, Platform plat) {
    // On Windows, "C:\\x" and UNC paths count as absolute, but "C:x" does not, because a separator
    // must follow the drive.
    if (plat == Platform::Windows && HasDriveLetter(path)) path.remove_prefix(2);
    return !path.empty() && IsSep(path.front(), plat);
}

std::string NormPath(std::string_view path, Platform plat) {
    const char sep = SepOf(plat);
    // Slashes in the drive part become the platform separator, so "//srv/share" becomes
    // "\\\\srv\\share" on Windows.
    std::string drive(DrivePart(path, plat));
    for (char& c : drive)
        if (c == '/') c = sep;
    std::string_view rest = path.substr(drive.size());
    const bool rooted = !rest.empty() && IsSep(rest.front(), plat);

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The test uses <=, so the segment after the last separator is still visited even when it is
    // empty.
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSep(rest[end], plat)) ++end;
        const std::string_view part = rest.substr(start, end - start);
        if (part.empty() || part == ".") {
            // dropped
        } else if (part == "..") {
            // A ".." removes the previous real part. At the root it is dropped ("/.." gives "/");
            // in a relative path that cannot go further up, it is kept ("../../a" stays as it is).
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string out = drive;
    if (rooted) out += sep;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    // An empty result, such as relative "a/..", becomes ".".
    return out.empty() ? "." : out;
}

// The last component and the separators before it are removed: "/a/b/c" gives "/a/b", "/a" gives
// "/", "C:\\x" gives "C:\\", and a bare "c" gives "".
std::string DirPart(std::string_view path, Platform plat) {
    const std::string_view drive = DrivePart(path, plat);
    std::string_view rest = path.substr(drive.size());
    std::size_t cut = rest.size();
    while (cut > 0 && !IsSep(rest[cut - 1], plat)) --cut;
    std::string_view head = rest.substr(0, cut);
    std::size_t keep = head.size();
    while (keep > 0 && IsSep(head[keep - 1], plat)) --keep;
    if (keep > 0) head = head.substr(0, keep); // a root keeps its separators
    return std::string(drive) + std::string(head);
}

std::string ResolveAgainst(const std::string& base, const std::string& fname, Platform plat) {
    // An absolute name is returned without normalisation.
    if (IsAbsPath(fname, plat)) return fname;
    if (fname.empty()) return fname;
    std::string_view tail = fname;
    if (plat == Platform::Windows && HasDriveLetter(fname)) {
        // A drive-relative name ("D:x") on another drive than the base stands alone.
        const std::string_view baseDrive = DrivePart(base, plat);
        const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
        // The drive letters are compared without regard to case. A "D:x" against a base on another
        // drive, or against a UNC base, is only normalised; on the same drive the letter is
        // dropped and the rest is joined to the base.
        if (baseDrive.size() != 2 || lower(baseDrive[0]) != lower(fname[0])) return NormPath(fname, plat);
        tail.remove_prefix(2);
    }
    std::string joined = base;
    // A separator is added only when the base lacks one. An empty base leaves the tail as a
    // normalised relative path.
    if (!joined.empty() && !IsSep(joined.back(), plat)) joined += SepOf(plat);
    joined += tail;
    return NormPath(joined, plat);
}

// The tool folder: the folder of the component libraries (see Journal).
std::string GetPyExeScriptDir() { return Journal::GetPyExeScriptDir(); }

std::string GetDefaultAbsFile(const std::string& fname) {
    // The result is absolute only when the tool folder is absolute.
    if (IsAbsPath(fname, HostPlatform()) || fname.empty()) return fname;
    return ResolveAgainst(GetPyExeScriptDir(), fname, HostPlatform());
}

std::string GetDefaultCfgFile() { return GetDefaultAbsFile("config.ini"); }

int CfgFileNotExist(const char* op, const std::string& name) {
    // A configuration file named on the command line or by the host is
    // looked up from the current folder; the default one is an absolute path
    // in the tool folder.
    const bool relative = !IsAbsPath(name, HostPlatform());
    // An absolute name other than the default configuration file leaves lookup
    // default-constructed.
    SharedDefs::PathLookup lookup;
    if (relative)
        lookup = SharedDefs::FromCurrentFolder();
    else if (name == GetDefaultCfgFile())
        lookup = {SharedDefs::PathBase::ToolFolder, GetPyExeScriptDir()};
    const std::string where = relative ? " (" + SharedDefs::LookedUpFrom(lookup) + ")" : "";
    // Links that loop are there, but lead nowhere: named so, not as a file
    // to look for.
    if (const std::string why = SharedDefs::InputProblem(name); why == SharedDefs::kLinkLoopProblem) {
        ParaLog().logError(SharedDefs::StrFormat("%s failed, cfgfile(%s) %s", op, name.c_str(), why.c_str()));
        SharedDefs::NoteInputProblem("cfgfile(" + name + ")", why, lookup);
        return SharedDefs::FileNotExistErr;
    }
    ParaLog().logError(SharedDefs::StrFormat("%s failed, cfgfile(%s) not exist", op, name.c_str()) + where);
    SharedDefs::NoteFileCause(SharedDefs::FileCause::Missing, "cfgfile(" + name + ") does not exist" + where, lookup);
    return SharedDefs::FileNotExistErr;
}

int SetTopCfgFile(const std::optional<std::string>& cfgfile) {
    using SharedDefs::StrFormat;
    if (!cfgfile || cfgfile->empty()) {
        ParaLog().logError("SetTopCfgFile failed, cfgfile is empty' or None");
        return SharedDefs::FileNotExistErr;
    }
    std::error_code ec;
    // The overload with an error_code is used, so a failed query counts as not existing instead of
    // throwing.
    if (!std::filesystem::exists(*cfgfile, ec)) return CfgFileNotExist("SetTopCfgFile", *cfgfile);
    std::string abs = TopPathOf(*cfgfile);
    std::lock_guard<std::mutex> lk(gTopMu);
    gTopCfgFile = std::move(abs);
    return 0;
}

std::optional<std::string> GetTopCfgFile() {
    // The thread's override is checked first, without taking the lock.
    if (tTopHere) return *tTopHere;
    std::lock_guard<std::mutex> lk(gTopMu);
    return gTopCfgFile;
}

// The previous pointer is saved so that scopes nest. They must end on the same thread in reverse
// order, because each destructor restores the pointer its constructor saved.
TopCfgFileOnThisThread::TopCfgFileOnThisThread(const std::string& cfgfile)
    : path(TopPathOf(cfgfile)), before(tTopHere) {
    tTopHere = &path;
}

TopCfgFileOnThisThread::~TopCfgFileOnThisThread() { tTopHere = before; }

std::string GetPkgCfgFileAbsDir() {
    const auto top = GetTopCfgFile();
    // Neither a thread override nor a process-wide top file is set.
    if (!top) throw std::logic_error("GetPkgCfgFileAbsDir: no top configuration file is set");
    return DirPart(*top, HostPlatform());
}

SharedDefs::PathLookup ConfiguredFileLookup(bool fromToolFolder) {
    if (fromToolFolder) return {SharedDefs::PathBase::ToolFolder, GetPyExeScriptDir()};
    const std::optional<std::string> top = GetTopCfgFile();
    // With no top file, the configuration folder is given as an empty string.
    return {SharedDefs::PathBase::ConfigFolder, top ? DirPart(*top, HostPlatform()) : std::string()};
}

std::string GetImageAbsFile(const std::string& fname) {
    if (IsAbsPath(fname, HostPlatform()) || fname.empty()) return fname;
    return ResolveAgainst(GetPkgCfgFileAbsDir(), fname, HostPlatform());
}

std::string TransPlatPath(const std::string& path_cur, Platform plat) {
    // Separators are rewritten only toward Linux. A Windows target gets the path unchanged,
    // forward slashes included.
    if (plat != Platform::Linux) return path_cur;
    std::string out = path_cur;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

} // namespace SetupArgs
