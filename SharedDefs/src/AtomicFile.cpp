/*
 * Writes files so that a reader finds either the old content or the new, never a mix: data goes
 * into a temporary file beside the target, is flushed with fsync and is then renamed over the
 * target. StagedFile holds such a written temporary until Commit, which first checks that the
 * target is still the file seen at staging. CommitAll commits several and, on a failure, puts back
 * what it had already replaced, using old content kept under second names. WriteFileAtomic either
 * replaces through a StagedFile, falling back to an in-place rewrite when the folder refuses new
 * files, or refuses an existing target. Every failure is thrown as a FileWriteError that names its
 * step.
 */
#include "SharedDefs/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "InPlaceWrite.h"
#include "RegularOpen.h"
#include "RunFileKept.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UniqueFd.h"
#include "TempBeside.h"

namespace SharedDefs {

namespace {

using Step = FileWriteError::Step;

// Every failure leaves as a FileWriteError tagged with its step; the message joins what, the path
// and the strerror text of err.
[[noreturn]] void Fail(Step step, int err, const char* what, const std::string& path) {
    throw FileWriteError(step, err, std::string(what) + " " + path + ": " + std::strerror(err));
}

// A new temporary file beside path (temps::Create), or Step::Create.
UniqueFd CreateTemp(const std::string& path, mode_t bits, std::string& tmp, UniqueFd& lock) {
    UniqueFd fd = temps::Create(path, bits, tmp, lock);
    if (!fd.valid()) Fail(Step::Create, errno, "cannot create a file beside", path);
    return fd;
}

// Moves tmp to path only when path does not exist, atomically; false (errno
// set) when it cannot. linked tells that tmp still exists beside the target.
bool RenameNoReplace(const std::string& tmp, const std::string& path, bool& linked) {
    linked = false;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL, ENOSYS and ENOTSUP mean the file system or kernel lacks the flag; any other errno,
    // EEXIST among them, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing
    // target too.
    linked = ::link(tmp.c_str(), path.c_str()) == 0;
    return linked;
}

// Removes the temporary file unless it has taken the target's place.
struct TempGuard {
    std::string name;
    UniqueFd lock;
    ~TempGuard() {
        // An empty name marks a temporary that has taken the target's place; callers clear it
        // after a successful rename.
        if (!name.empty()) ::unlink(name.c_str());
    }
};

// Bounds a symlink chain: hops 0 to 40 give at most 41 lstat rounds before ELOOP.
constexpr int kMaxLinkHops = 40;

// The file that a replace of path rewrites: path with its symlinks followed.
// st gets that file's status when it exists (exists tells). A file that is
// not regular is refused.
std::string ResolveTarget(const std::string& path, struct stat& st, bool& exists) {
    std::string cur = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        // A missing final name means a new file: the resolved path is returned, so the new file is
        // created where the last link points rather than replacing the link.
        if (::lstat(cur.c_str(), &st) != 0) {
            if (errno != ENOENT) Fail(Step::Create, errno, "cannot examine", path);
            exists = false;
            return cur;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode))
                Fail(Step::Create, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file:", path);
            exists = true;
            return cur;
        }
        // A symlink's st_size is the length of its target; 0 falls back to 255. The extra byte
        // lets a result that fills the buffer be taken as a link that grew since lstat.
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
            Fail(Step::Create, n < 0 ? errno : ENAMETOOLONG, "cannot follow", path);
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        // A relative link target is taken against the folder that holds the link, not against the
        // working directory.
        cur = !link.empty() && link.front() == '/' ? link : temps::FolderOf(cur) + link;
    }
    // Reached only after every hop found another symlink.
    Fail(Step::Create, ELOOP, "cannot follow", path);
}

// A source to copy, through the outside-file reader: never waiting on a
// FIFO, only a regular file taken.
InputFile OpenSource(const std::string& src) {
    try {
        return OpenInputFile(src);
    } catch (const InputFileError& e) {
        // Reader errors keep their errno and message but count as the Create step, like any other
        // failure before writing.
        throw FileWriteError(Step::Create, e.err(), e.what());
    }
}

// The next bytes of the source, refused as at its open when a log output
// wrote into it meanwhile.
long long ReadSource(const InputFile& in, std::span<std::uint8_t> buf) {
    try {
        return ReadInput(in, buf);
    } catch (const InputFileError& e) {
        throw FileWriteError(Step::Create, e.err(), e.what());
    }
}

// The leftovers beside target that a crashed write left, those keep (or,
// without one, the run) does not keep aside.
void RemoveLeftovers(const std::string& target, const KeepFile& keep) {
    // Without a keep rule of the caller's, KeptByTheRun decides which leftovers stay.
    temps::RemoveStale(target, keep ? keep : KeepFile([](const struct stat& st) {
        return detail::KeptByTheRun(st, nullptr);
    }));
}

// The temporary file for a replace of path, with the bits the new file is to
// have (set again after creation, since the umask narrows them).
UniqueFd CreateStaged(const std::string& path, std::optional<mode_t> mode, std::string& target, TempGuard& guard,
                      std::optional<struct stat>& status, const KeepFile& keep) {
    struct stat st{};
    bool exists = false;
    target = ResolveTarget(path, st, exists);
    if (exists) status = st;
    else status.reset();
    RemoveLeftovers(target, keep);
    // An explicit mode wins; otherwise an existing target's bits, setuid, setgid and sticky
    // included, carry over. The create takes only the 0777 bits, which the umask narrows, so
    // fchmod sets the exact value: a target at 04755 under umask 077 is created 0700 and then set
    // back to 04755.
    std::optional<mode_t> exact = mode;
    if (!exact && exists) exact = st.st_mode & 07777;
    UniqueFd fd = CreateTemp(target, exact.value_or(0666) & 0777, guard.name, guard.lock);
    if (exact && ::fchmod(fd.get(), *exact) != 0) Fail(Step::Write, errno, "cannot set the mode of", path);
    return fd;
}

void FlushAndClose(UniqueFd& fd, const std::string& path) {
    // fsync comes before the rename so the new content is on disk before it becomes visible; an
    // error from close counts as a write failure too.
    if (::fsync(fd.get()) != 0 || !fd.Close()) Fail(Step::Write, errno, "cannot write", path);
}

} // namespace

bool detail::FolderRefusedNewFile(const FileWriteError& e) {
    // Only a Create-step EACCES or EPERM, a folder where no new file may be made, opens the way to
    // the in-place rewrite.
    return e.step() == Step::Create && (e.err() == EACCES || e.err() == EPERM);
}

// Rewrites the existing file itself, without the atomic rename. Any failure throws first, the
// error of the staged attempt, so the caller learns why the normal path failed rather than why the
// fallback did.
void detail::WriteInPlace(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                          const FileWriteError& first, const std::function<void(const struct stat&)>& check) {
    UniqueFd fd;
    struct stat st{};
    try {
        fd = detail::OpenRegular(path, O_WRONLY, 0, st);
    } catch (const InputFileError&) {
        throw first;
    }
    // check sees the opened file's status before anything is written to it.
    if (check) check(st);
    try {
        // Another hard link would see the rewrite under its own name too, so such a file is
        // refused.
        if (st.st_nlink > 1)
            Fail(Step::Create, EMLINK, "will not rewrite in place a file with other hard links:", path);
        if (mode && (st.st_mode & 07777) != *mode && ::fchmod(fd.get(), *mode) != 0)
            Fail(Step::Write, errno, "cannot set the mode of", path);
        // ftruncate after the write drops the tail of a longer old content: 10 bytes written over
        // 25 leave a 10-byte file.
        if (!WriteAll(fd.get(), data) || ::ftruncate(fd.get(), static_cast<off_t>(data.size())) != 0)
            Fail(Step::Write, errno, "cannot write", path);
        FlushAndClose(fd, path);
    } catch (const FileWriteError&) {
        throw first;
    }
}

StagedFile StagedFile::Write(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                             const KeepFile& keep) {
    TempGuard guard;
    std::string target;
    std::optional<struct stat> status;
    UniqueFd fd = CreateStaged(path, mode, target, guard, status, keep);
    if (!WriteAll(fd.get(), data)) Fail(Step::Write, errno, "cannot write", path);
    FlushAndClose(fd, path);
    // The temporary's name and lock move into the StagedFile; clearing guard.name keeps the
    // guard's destructor from removing the file just handed over.
    StagedFile staged(std::move(target), std::move(guard.name), std::move(guard.lock));
    staged.staged_ = true;
    staged.targetStatus_ = status;
    guard.name.clear();
    return staged;
}

StagedFile StagedFile::Copy(const std::string& src, const std::string& dst, const KeepFile& keep) {
    const InputFile in = OpenSource(src);
    TempGuard guard;
    std::string target;
    std::optional<struct stat> status;
    UniqueFd out = CreateStaged(dst, std::nullopt, target, guard, status, keep);
    // Copies in 64 KiB chunks; a read shorter than the buffer ends the loop without a further
    // read.
    std::vector<std::uint8_t> buf(1 << 16);
    for (;;) {
        const long long n = ReadSource(in, buf);
        if (n < 0) Fail(Step::Write, errno, "cannot read", src);
        if (n == 0) break;
        if (!WriteAll(out.get(), std::span(buf.data(), static_cast<std::size_t>(n))))
            Fail(Step::Write, errno, "cannot write", dst);
        if (static_cast<std::size_t>(n) < buf.size()) break;
    }
    FlushAndClose(out, dst);
    StagedFile staged(std::move(target), std::move(guard.name), std::move(guard.lock));
    staged.staged_ = true;
    staged.targetStatus_ = status;
    guard.name.clear();
    return staged;
}

// Keeps the target's current content under a fresh name through a hard link, so no bytes are
// copied. Up to 100 names are tried while they collide with EEXIST; any other failure, or running
// out of tries, falls back to a full copy beside the target.
StagedFile StagedFile::OldContentOf(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temps::NameFor(target);
        if (::link(target.c_str(), name.c_str()) == 0) {
            UniqueFd lock = temps::HoldLock(name);
            return StagedFile(target, std::move(name), std::move(lock));
        }
        if (errno != EEXIST) break;
    }
    return StagedFile::Copy(target, target);
}

// tmp_ is emptied in the source so only the moved-to object removes the temporary.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), tmp_(std::exchange(other.tmp_, std::string())),
      lock_(std::move(other.lock_)), staged_(other.staged_), targetStatus_(other.targetStatus_) {}

// Compares device and inode with those seen at staging: a target swapped, created or removed since
// then stops the rename with ESTALE. Objects without staged_ set skip the check.
void StagedFile::CheckTargetUnchanged() const {
    if (!staged_) return;
    struct stat now{};
    const bool exists = ::lstat(target_.c_str(), &now) == 0;
    if (!exists && errno != ENOENT) Fail(Step::Rename, errno, "cannot examine", target_);
    const bool same = exists == targetStatus_.has_value() &&
                      (!exists || (now.st_dev == targetStatus_->st_dev && now.st_ino == targetStatus_->st_ino));
    if (!same)
        throw FileWriteError(Step::Rename, ESTALE,
                             "will not replace " + target_ + ": it is no longer the file that was checked");
}

StagedFile::~StagedFile() {
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void StagedFile::Commit() {
    // An empty tmp_ means already committed or moved from, so a second Commit does nothing.
    if (tmp_.empty()) return;
    CheckTargetUnchanged();
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) Fail(Step::Rename, errno, "cannot replace", target_);
    tmp_.clear();
    lock_ = UniqueFd();
}

// Renames each staged file into place in order. When a check, backup or rename fails, the ones
// already done are undone newest first, each old content renamed back or each new target unlinked,
// and the error is thrown on.
void CommitAll(std::span<StagedFile> files) {
    // Per target put in place: its old content under a second name, or
    // nothing when the target is new.
    struct Undo {
        std::string target;
        std::optional<StagedFile> old;
    };
    std::vector<Undo> done;
    const auto roll_back = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            try {
                if (it->old) it->old->Commit();
                else ::unlink(it->target.c_str());
            } catch (const FileWriteError&) {
                // Nothing better is left to do for this one; the others still go back.
            }
        }
    };
    for (StagedFile& f : files) {
        // Already committed files are passed over and get no undo entry.
        if (f.tmp_.empty()) continue;
        try {
            f.CheckTargetUnchanged();
        } catch (const FileWriteError&) {
            roll_back();
            throw;
        }
        Undo undo{f.target_, std::nullopt};
        struct stat st{};
        // Only an existing target needs its old content kept; a new one is undone by unlinking it.
        if (::lstat(f.target_.c_str(), &st) == 0) {
            try {
                undo.old.emplace(StagedFile::OldContentOf(f.target_));
            } catch (const FileWriteError& e) {
                roll_back();
                throw FileWriteError(Step::Rename, e.err(), e.what());
            }
        }
        if (::rename(f.tmp_.c_str(), f.target_.c_str()) != 0) {
            const int err = errno;
            roll_back();
            Fail(Step::Rename, err, "cannot replace", f.target_);
        }
        // Committed here just as in Commit: the name is cleared so no destructor unlinks the file
        // now standing as the target.
        f.tmp_.clear();
        f.lock_ = UniqueFd();
        done.push_back(std::move(undo));
    }
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                     Existing existing, const KeepFile& keep) {
    if (existing == Existing::Replace) {
        std::optional<StagedFile> staged;
        try {
            staged.emplace(StagedFile::Write(path, data, mode, keep));
        } catch (const FileWriteError& e) {
            if (!detail::FolderRefusedNewFile(e)) throw;
            // Returns after the in-place rewrite; a failure there throws e instead.
            detail::WriteInPlace(path, data, mode, e);
            return;
        }
        staged->Commit();
        return;
    }
    TempGuard guard;
    // The refuse path has no StagedFile, so leftovers are cleared here before its own temporary is
    // made.
    RemoveLeftovers(path, keep);
    UniqueFd fd = CreateTemp(path, mode.value_or(0666) & 0777, guard.name, guard.lock);
    if (mode && ::fchmod(fd.get(), *mode) != 0) Fail(Step::Write, errno, "cannot set the mode of", path);
    if (!WriteAll(fd.get(), data)) Fail(Step::Write, errno, "cannot write", path);
    FlushAndClose(fd, path);
    bool linked = false;
    if (!RenameNoReplace(guard.name, path, linked)) {
        const int err = errno;
        // EEXIST means the target is already there; other errors mean the new name could not be
        // made.
        Fail(Step::Rename, err, err == EEXIST ? "will not replace" : "cannot create", path);
    }
    // After a hard link both names point at the file, so the guard still removes the temporary
    // name; after a rename that name is gone and nothing is left to remove.
    if (!linked) guard.name.clear();
}

void WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode, Existing existing,
                     const KeepFile& keep) {
    // The characters are passed on unchanged as bytes.
    WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), mode, existing,
                    keep);
}

void CopyFileAtomic(const std::string& src, const std::string& dst) { StagedFile::Copy(src, dst).Commit(); }

void WriteSecretFile(const std::string& path, std::string_view data) {
    // Mode 0600 and Existing::Refuse: an existing file at path is never overwritten, and the
    // rename fails with EEXIST.
    WriteFileAtomic(path, data, 0600, Existing::Refuse);
}

} // namespace SharedDefs
