#include "SharedDefs/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "SharedDefs/InputFile.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UniqueFd.h"

namespace SharedDefs {

namespace {

using Step = FileWriteError::Step;

[[noreturn]] void Fail(Step step, int err, const char* what, const std::string& path) {
    throw FileWriteError(step, err, std::string(what) + " " + path + ": " + std::strerror(err));
}

// "<folder>/.<name>.<random>": hidden beside the target, so that the rename
// stays within one file system.
std::string TempNameFor(const std::string& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + StrFormat(".%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFULL));
}

// A new temporary file, created with O_EXCL and bits no wider than the final ones.
UniqueFd CreateTemp(const std::string& path, mode_t bits, std::string& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = TempNameFor(path);
        UniqueFd fd = UniqueFd::Open(tmp, O_WRONLY | O_CREAT | O_EXCL, bits);
        if (fd.valid()) return fd;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    tmp.clear();
    Fail(Step::Create, err, "cannot create a file beside", path);
}

// Moves tmp to path only when path does not exist, atomically; false (errno
// set) when it cannot. linked tells that tmp still exists beside the target.
bool RenameNoReplace(const std::string& tmp, const std::string& path, bool& linked) {
    linked = false;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing
    // target too.
    linked = ::link(tmp.c_str(), path.c_str()) == 0;
    return linked;
}

// Removes the temporary file unless it has taken the target's place.
struct TempGuard {
    std::string name;
    ~TempGuard() {
        if (!name.empty()) ::unlink(name.c_str());
    }
};

constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file that a replace of path rewrites: path with its symlinks followed.
// st gets that file's status when it exists (exists tells). A file that is
// not regular is refused.
std::string ResolveTarget(const std::string& path, struct stat& st, bool& exists) {
    std::string cur = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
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
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
            Fail(Step::Create, n < 0 ? errno : ENAMETOOLONG, "cannot follow", path);
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        cur = !link.empty() && link.front() == '/' ? link : FolderOf(cur) + link;
    }
    Fail(Step::Create, ELOOP, "cannot follow", path);
}

// A source to copy, through the outside-file reader: never waiting on a
// FIFO, only a regular file taken.
UniqueFd OpenSource(const std::string& src) {
    try {
        return OpenInputFile(src).fd;
    } catch (const InputFileError& e) {
        throw FileWriteError(Step::Create, e.err(), e.what());
    }
}

// The temporary file for a replace of path, with the bits the new file is to
// have (set again after creation, since the umask narrows them).
UniqueFd CreateStaged(const std::string& path, std::optional<mode_t> mode, std::string& target, TempGuard& guard) {
    struct stat st{};
    bool exists = false;
    target = ResolveTarget(path, st, exists);
    std::optional<mode_t> exact = mode;
    if (!exact && exists) exact = st.st_mode & 07777;
    UniqueFd fd = CreateTemp(target, exact.value_or(0666) & 0777, guard.name);
    if (exact && ::fchmod(fd.get(), *exact) != 0) Fail(Step::Write, errno, "cannot set the mode of", path);
    return fd;
}

void FlushAndClose(UniqueFd& fd, const std::string& path) {
    if (::fsync(fd.get()) != 0 || !fd.Close()) Fail(Step::Write, errno, "cannot write", path);
}

} // namespace

StagedFile StagedFile::Write(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode) {
    TempGuard guard;
    std::string target;
    UniqueFd fd = CreateStaged(path, mode, target, guard);
    if (!WriteAll(fd.get(), data)) Fail(Step::Write, errno, "cannot write", path);
    FlushAndClose(fd, path);
    StagedFile staged(std::move(target), std::move(guard.name));
    guard.name.clear();
    return staged;
}

StagedFile StagedFile::Copy(const std::string& src, const std::string& dst) {
    UniqueFd in = OpenSource(src);
    TempGuard guard;
    std::string target;
    UniqueFd out = CreateStaged(dst, std::nullopt, target, guard);
    std::vector<std::uint8_t> buf(1 << 16);
    for (;;) {
        const long long n = ReadFull(in.get(), buf);
        if (n < 0) Fail(Step::Write, errno, "cannot read", src);
        if (n == 0) break;
        if (!WriteAll(out.get(), std::span(buf.data(), static_cast<std::size_t>(n))))
            Fail(Step::Write, errno, "cannot write", dst);
        if (static_cast<std::size_t>(n) < buf.size()) break;
    }
    FlushAndClose(out, dst);
    StagedFile staged(std::move(target), std::move(guard.name));
    guard.name.clear();
    return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), tmp_(std::exchange(other.tmp_, std::string())) {}

StagedFile::~StagedFile() {
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void StagedFile::Commit() {
    if (tmp_.empty()) return;
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) Fail(Step::Rename, errno, "cannot replace", target_);
    tmp_.clear();
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                     Existing existing) {
    if (existing == Existing::Replace) {
        StagedFile::Write(path, data, mode).Commit();
        return;
    }
    TempGuard guard;
    UniqueFd fd = CreateTemp(path, mode.value_or(0666) & 0777, guard.name);
    if (mode && ::fchmod(fd.get(), *mode) != 0) Fail(Step::Write, errno, "cannot set the mode of", path);
    if (!WriteAll(fd.get(), data)) Fail(Step::Write, errno, "cannot write", path);
    FlushAndClose(fd, path);
    bool linked = false;
    if (!RenameNoReplace(guard.name, path, linked)) {
        const int err = errno;
        Fail(Step::Rename, err, err == EEXIST ? "will not replace" : "cannot create", path);
    }
    if (!linked) guard.name.clear();
}

void WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode,
                     Existing existing) {
    WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), mode, existing);
}

void CopyFileAtomic(const std::string& src, const std::string& dst) { StagedFile::Copy(src, dst).Commit(); }

void WriteSecretFile(const std::string& path, std::string_view data) {
    WriteFileAtomic(path, data, 0600, Existing::Refuse);
}

} // namespace SharedDefs
