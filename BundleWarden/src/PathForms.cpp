/*
 * Works on Windows and POSIX path text alone. Each public function first measures the drive prefix
 * with DriveLen, then scans separators outside it: both slashes on Windows, only '/' on POSIX.
 * PathNorm splits the rest into components and resolves ".." against a stack. StaysInsideFolder
 * combines DriveLen, PathIsAbs and PathNorm to refuse names that reach outside a folder. Nothing
 * is shared between calls.
 */
#include "PathForms.h"

#include <cctype>
#include <vector>

namespace BundleWarden {

namespace {

bool IsSep(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

// Windows drive: "C:" or a share "\\host\share"; nothing elsewhere.
std::string::size_type DriveLen(const std::string& p, PathStyle style) {
    if (style != PathStyle::Windows) return 0;
    // Only a letter before the colon makes a drive, so "1:x" has none.
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) return 2;
    if (p.size() >= 3 && IsSep(p[0], style) && IsSep(p[1], style) && !IsSep(p[2], style)) {
        std::string::size_type host_end = 2;
        while (host_end < p.size() && !IsSep(p[host_end], style)) ++host_end;
        // A share needs a non-empty share name, so "\\host" and "\\host\\" give 0. "\\srv\data\x"
        // gives 10, the length of "\\srv\data".
        if (host_end + 1 >= p.size() || IsSep(p[host_end + 1], style)) return 0;
        std::string::size_type share_end = host_end + 1;
        while (share_end < p.size() && !IsSep(p[share_end], style)) ++share_end;
        return share_end;
    }
    return 0;
}

// Drives compare without case, so "c:" and "C:" are the same drive.
bool SameDrive(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string PathDirPart(const std::string& path, PathStyle style) {
    const auto drive = DriveLen(path, style);
    auto last = path.size();
    while (last > drive && !IsSep(path[last - 1], style)) --last;
    // For "a/b//c", last stops after the second slash and head "a/b//" is trimmed to "a/b". For
    // "/x", head "/" would trim to nothing and is kept.
    std::string head = path.substr(drive, last - drive);
    auto keep = head.size();
    while (keep > 0 && IsSep(head[keep - 1], style)) --keep;
    if (keep > 0) head.resize(keep);
    return path.substr(0, drive) + head;
}

std::string PathJoin(const std::string& folder, const std::string& name, PathStyle style) {
    const auto fdrive = DriveLen(folder, style);
    const auto ndrive = DriveLen(name, style);
    const std::string name_rest = name.substr(ndrive);
    if (!name_rest.empty() && IsSep(name_rest[0], style))
        return ndrive == 0 && style == PathStyle::Windows ? folder.substr(0, fdrive) + name : name;
    // A name on the folder's own drive joins its rest: "c:\a" with "C:x" gives "c:\a\x".
    if (ndrive > 0 && !SameDrive(folder.substr(0, fdrive), name.substr(0, ndrive))) return name;
    std::string out = folder;
    // A bare "C:" gets no separator, so "C:" with "x" stays the drive-relative "C:x".
    const bool bare_drive = fdrive == 2 && folder.size() == 2;
    if (!out.empty() && !bare_drive && !IsSep(out.back(), style))
        out += style == PathStyle::Windows ? '\\' : '/';
    return out + name_rest;
}

std::string PathNorm(const std::string& path, PathStyle style) {
    std::string p = path;
    const char sep = style == PathStyle::Windows ? '\\' : '/';
    if (style == PathStyle::Windows)
        for (char& c : p)
            if (c == '/') c = '\\';
    const auto drive = DriveLen(p, style);
    const std::string prefix = p.substr(0, drive);
    const bool rooted = drive < p.size() && IsSep(p[drive], style);
    std::vector<std::string> parts;
    std::string cur;
    auto flush = [&] {
        if (cur.empty() || cur == ".") {
        } else if (cur == "..") {
            // ".." pops a real component; above a root it is dropped, and in a relative path it is
            // kept. "../a/../../b" gives "../../b", while "/../a" gives "/a".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back("..");
        } else {
            parts.push_back(cur);
        }
        cur.clear();
    };
    for (std::size_t i = drive; i < p.size(); ++i) {
        if (IsSep(p[i], style)) flush();
        else cur += p[i];
    }
    flush();
    std::string out = prefix + (rooted ? std::string(1, sep) : "");
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, sep) : "") + parts[i];
    return out.empty() ? "." : out;
}

bool PathIsAbs(const std::string& path, PathStyle style) {
    const auto drive = DriveLen(path, style);
    return drive < path.size() && IsSep(path[drive], style);
}

std::string PathBaseName(const std::string& path, PathStyle style) {
    auto pos = path.size();
    while (pos > DriveLen(path, style) && !IsSep(path[pos - 1], style)) --pos;
    return path.substr(pos);
}

bool StaysInsideFolder(const std::string& name, PathStyle style) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (DriveLen(name, style) > 0 || PathIsAbs(name, style)) return false; // a drive or root of its own
    const std::string norm = PathNorm(name, style);
    // A name that normalises to the folder itself, such as "a/..", is refused.
    if (norm == ".") return false;
    std::size_t first_end = 0;
    while (first_end < norm.size() && !IsSep(norm[first_end], style)) ++first_end;
    // Only a first component equal to ".." fails; "..x" passes.
    return norm.compare(0, first_end, "..") != 0;
}

std::string StemOf(const std::string& base_name) {
    const auto dot = base_name.rfind('.');
    // A dot with only dots before it starts no extension: ".rc" and "..a" stay whole, while
    // "a.b.c" gives "a.b".
    if (dot == std::string::npos || base_name.find_first_not_of('.') >= dot) return base_name;
    return base_name.substr(0, dot);
}

} // namespace BundleWarden
