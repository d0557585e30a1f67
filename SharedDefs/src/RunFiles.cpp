#include "SharedDefs/RunFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <map>
#include <optional>
#include <utility>

#include "RunFilesNoted.h"
#include "SharedDefs/SameFile.h"

namespace SharedDefs {

namespace {

using Noted = detail::NotedRunFiles;
using detail::ReadFile;

// A leaf lock: nothing here logs or calls out while holding it.
std::mutex gMu;
Noted gNoted;
std::atomic<std::uint64_t> gVersion{0};
std::map<std::pair<dev_t, ino_t>, std::size_t> gReadIds; // where in gNoted.reads each is

// A configuration file whose names a load could not all list, with why. A
// load of the same file lifts it: by its identity, or by the place its name
// reaches, so that the file saved anew (a new file renamed over it, as most
// editors and sed -i do) is the same configuration.
struct Unlisted {
    std::optional<std::pair<dev_t, ino_t>> id;
    std::string place; // WillBePath of the name, "" where it has none
    std::string path;
    std::string why;
    bool Is(const Unlisted& other) const {
        if (id && other.id && id == other.id) return true;
        if (!place.empty() || !other.place.empty()) return place == other.place;
        return path == other.path;
    }
};
std::vector<Unlisted> gUnlisted; // under gMu

// When the file open on fd was made, where its file system keeps that.
std::optional<struct timespec> BirthOf(int fd) {
    struct statx stx{};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) != 0 || !(stx.stx_mask & STATX_BTIME)) return std::nullopt;
    return timespec{stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec};
}

Unlisted UnlistedOf(const std::string& file, std::string why) {
    Unlisted u{std::nullopt, file.empty() ? "" : WillBePath(file), file, std::move(why)};
    struct stat st{};
    if (!file.empty() && ::stat(file.c_str(), &st) == 0) u.id = std::pair{st.st_dev, st.st_ino};
    return u;
}

// Said straight on standard error: the logging sits above this component.
void SayFull(const std::string& path, std::size_t bound = MaxNotedCommandFiles) {
    const std::string line = "--- Logging error --- the list of the run's files is full (" +
                             std::to_string(bound) + " names) at " + path +
                             ": from now on no log file and no read-back file is written (start the program again)\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Adds the new names of paths to list, up to the bound; under gMu.
bool AddBounded(std::vector<std::string>& list, const std::vector<std::string>& paths) {
    bool added = false;
    for (const std::string& path : paths) {
        if (path.empty() || std::find(list.begin(), list.end(), path) != list.end()) continue;
        if (list.size() >= MaxNotedCommandFiles) {
            if (!gNoted.full) SayFull(path);
            gNoted.full = added = true;
            continue;
        }
        list.push_back(path);
        added = true;
    }
    return added;
}

} // namespace

namespace detail {

NotedRunFiles NotedSnapshot() {
    std::lock_guard<std::mutex> lk(gMu);
    return gNoted;
}

void NoteReadFile(int fd, const struct stat& st, const std::string& path) {
    // Looked at before the lock: a file system may be slow. The place is
    // needed only where no birth time tells a later file apart.
    ReadFile read{st.st_dev, st.st_ino, BirthOf(fd), "", path};
    if (!read.birth) read.place = WillBePath(path);
    std::lock_guard<std::mutex> lk(gMu);
    // A file read again under a known number is kept as read last: a file
    // read before under that number may be gone, its number reused.
    if (const auto known = gReadIds.find({st.st_dev, st.st_ino}); known != gReadIds.end()) {
        gNoted.reads[known->second] = std::move(read);
        return;
    }
    if (gNoted.reads.size() >= MaxNotedReadFiles) {
        if (!gNoted.full) SayFull(path, MaxNotedReadFiles);
        gNoted.full = true;
    } else {
        gReadIds.emplace(std::pair{st.st_dev, st.st_ino}, gNoted.reads.size());
        gNoted.reads.push_back(std::move(read));
    }
    gVersion.fetch_add(1);
}

bool IsTheFileRead(const ReadFile& read, const struct stat& file) {
    if (read.dev != file.st_dev || read.ino != file.st_ino) return false;
    // The name it was read by reaches it still.
    struct statx now{};
    if (::statx(AT_FDCWD, read.path.c_str(), 0, STATX_INO | STATX_BTIME, &now) != 0 ||
        makedev(now.stx_dev_major, now.stx_dev_minor) != file.st_dev || now.stx_ino != file.st_ino)
        return false;
    // Born when the file read was: the same file, wherever the name leads.
    if (read.birth && (now.stx_mask & STATX_BTIME))
        return now.stx_btime.tv_sec == read.birth->tv_sec && now.stx_btime.tv_nsec == read.birth->tv_nsec;
    // No birth time to tell: the same place, or it is not known to be the
    // file read.
    return WillBePath(read.path) == read.place;
}

const ReadFile* FileReadAs(const NotedRunFiles& noted, const struct stat& file) {
    for (const ReadFile& read : noted.reads)
        if (IsTheFileRead(read, file)) return &read;
    return nullptr;
}

} // namespace detail

void NoteConfigFiles(const ParaArgs& args, const std::vector<RunInput>& more, const std::string& unlisted) {
    NoteConfigFiles(args, more, {{args.cfgfile, unlisted.empty(), unlisted}});
}

void NoteConfigFiles(const ParaArgs& args, const std::vector<RunInput>& more,
                     const std::vector<ConfigListing>& listings) {
    // Looked at before the lock: a stat may wait on a slow file system.
    std::vector<std::pair<Unlisted, bool>> changes; // and whether it holds (or lifts)
    for (const ConfigListing& listing : listings)
        if (!listing.unlisted.empty() || listing.loaded)
            changes.emplace_back(UnlistedOf(listing.file, listing.unlisted), !listing.unlisted.empty());
    Noted next;
    next.own.cfgfile = args.cfgfile;
    next.own.prmgrcfg_path = args.prmgrcfg_path;
    next.own.xmlfile = args.xmlfile;
    next.own.xsdfile = args.xsdfile;
    next.configInputs = ConfigInputs(args);
    for (const RunInput& input : more)
        if (!input.path.empty()) next.configInputs.push_back(input);
    std::lock_guard<std::mutex> lk(gMu);
    for (auto& change : changes) {
        Unlisted& file = change.first;
        const bool holds = change.second;
        const auto same = std::find_if(gUnlisted.begin(), gUnlisted.end(), [&](const Unlisted& u) { return u.Is(file); });
        if (!holds) {
            if (same != gUnlisted.end()) gUnlisted.erase(same);
        } else if (same != gUnlisted.end()) {
            same->why = std::move(file.why);
        } else if (gUnlisted.size() >= MaxNotedCommandFiles) {
            if (!gNoted.full) SayFull(file.path);
            gNoted.full = true;
        } else {
            gUnlisted.push_back(std::move(file));
        }
    }
    if (!gUnlisted.empty()) {
        next.unlisted = gUnlisted.front().why;
        next.unlistedFile = gUnlisted.front().path;
    }
    next.commandInputs = std::move(gNoted.commandInputs);
    next.commandOutputs = std::move(gNoted.commandOutputs);
    next.reads = std::move(gNoted.reads);
    next.full = gNoted.full;
    gNoted = std::move(next);
    gVersion.fetch_add(1);
}

void NoteMoreConfigInputs(const std::vector<RunInput>& inputs) {
    std::lock_guard<std::mutex> lk(gMu);
    bool added = false;
    for (const RunInput& input : inputs) {
        const auto same = [&](const RunInput& noted) {
            return noted.path == input.path && noted.role == input.role && noted.entry == input.entry;
        };
        if (input.path.empty() || std::any_of(gNoted.configInputs.begin(), gNoted.configInputs.end(), same))
            continue;
        gNoted.configInputs.push_back(input);
        added = true;
    }
    if (added) gVersion.fetch_add(1);
}

void NoteCommandInputs(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lk(gMu);
    if (AddBounded(gNoted.commandInputs, paths)) gVersion.fetch_add(1);
}

void NoteCommandOutputs(const std::vector<std::string>& paths) {
    // As the files they will be: a name given through a link, dangling or
    // not, is the file the link reaches, and a later change of the current
    // folder moves none of them. A name whose links loop makes no file and
    // is kept as given.
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        std::string file = WillBePath(path);
        files.push_back(file.empty() ? path : std::move(file));
    }
    std::lock_guard<std::mutex> lk(gMu);
    if (AddBounded(gNoted.commandOutputs, files)) gVersion.fetch_add(1);
}

std::uint64_t RunFilesVersion() { return gVersion.load(); }

bool RunFilesAwaitListing() {
    const Noted noted = detail::NotedSnapshot();
    return !noted.full && !noted.unlisted.empty();
}

std::string RunFilesUnlisted() {
    const Noted noted = detail::NotedSnapshot();
    return noted.full ? "" : noted.unlisted;
}

std::string RunFilesUnlistedFile() {
    const Noted noted = detail::NotedSnapshot();
    return noted.full ? "" : noted.unlistedFile;
}

} // namespace SharedDefs
