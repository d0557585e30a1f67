#include "SharedDefs/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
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

} // namespace

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                     Existing existing) {
    struct stat st{};
    const bool hadTarget = ::stat(path.c_str(), &st) == 0;
    // Exact bits are set again after creation, since the umask narrows them.
    std::optional<mode_t> exact = mode;
    if (!exact && hadTarget && existing == Existing::Replace) exact = st.st_mode & 07777;

    TempGuard guard;
    UniqueFd fd = CreateTemp(path, exact.value_or(0666) & 0777, guard.name);
    if (exact && ::fchmod(fd.get(), *exact) != 0) Fail(Step::Write, errno, "cannot set the mode of", path);
    if (!WriteAll(fd.get(), data) || ::fsync(fd.get()) != 0 || !fd.Close())
        Fail(Step::Write, errno, "cannot write", path);

    if (existing == Existing::Refuse) {
        bool linked = false;
        if (!RenameNoReplace(guard.name, path, linked)) {
            const int err = errno;
            Fail(Step::Rename, err, err == EEXIST ? "will not replace" : "cannot create", path);
        }
        if (!linked) guard.name.clear();
        return;
    }
    if (::rename(guard.name.c_str(), path.c_str()) != 0) Fail(Step::Rename, errno, "cannot replace", path);
    guard.name.clear();
}

void WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode,
                     Existing existing) {
    WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), mode, existing);
}

void CopyFileAtomic(const std::string& src, const std::string& dst) {
    InputFile source;
    try {
        source = OpenInputFile(src);
    } catch (const InputFileError& e) {
        throw FileWriteError(Step::Create, e.err(), e.what());
    }
    const int in = source.fd.get();

    TempGuard guard;
    UniqueFd out = CreateTemp(dst, 0666, guard.name);
    std::vector<std::uint8_t> buf(1 << 16);
    for (;;) {
        const long long n = ReadFull(in, buf);
        if (n < 0) Fail(Step::Write, errno, "cannot read", src);
        if (n == 0) break;
        if (!WriteAll(out.get(), std::span(buf.data(), static_cast<std::size_t>(n))))
            Fail(Step::Write, errno, "cannot write", dst);
        if (static_cast<std::size_t>(n) < buf.size()) break;
    }
    if (::fsync(out.get()) != 0 || !out.Close()) Fail(Step::Write, errno, "cannot write", dst);
    if (::rename(guard.name.c_str(), dst.c_str()) != 0) Fail(Step::Rename, errno, "cannot replace", dst);
    guard.name.clear();
}

void WriteSecretFile(const std::string& path, std::string_view data) {
    WriteFileAtomic(path, data, 0600, Existing::Refuse);
}

} // namespace SharedDefs
