#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "CurveKeys/KeyErrors.h"
#include "SharedDefs/ErrorCodes.h"

namespace CurveKeys::detail {

namespace {

std::string SysText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// Closes and removes the temporary file unless it was handed on.
class TempFile {
public:
    explicit TempFile(const std::string& target) {
        std::filesystem::path p(target);
        std::filesystem::path dir = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
        name_ = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
        std::vector<char> tmpl(name_.begin(), name_.end());
        tmpl.push_back('\0');
        fd_ = mkostemp(tmpl.data(), O_CLOEXEC); // O_CREAT | O_EXCL, mode 0600
        if (fd_ < 0) {
            int err = errno;
            throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot create a file beside", target, err));
        }
        name_ = tmpl.data();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    void Close(const std::string& target) {
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot write", target, errno));
    }
    void Release() { name_.clear(); }

private:
    int fd_ = -1;
    std::string name_;
};

void WriteAll(int fd, const std::string& data, const std::string& target) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot write", target, errno));
        done += static_cast<size_t>(n);
    }
}

// Moves tmp to target only when target does not exist (atomically).
void MoveNoReplace(TempFile& tmp, const std::string& target) {
    if (::renameat2(AT_FDCWD, tmp.name().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        tmp.Release();
        return;
    }
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // File systems without RENAME_NOREPLACE: a hard link refuses an existing target too.
        if (::link(tmp.name().c_str(), target.c_str()) == 0) return; // the temp name goes in ~TempFile
        err = errno;
    }
    if (err == EEXIST) throw KeyFileError(SharedDefs::FileCheckErr, "key file " + target + " exists");
    throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot create", target, err));
}

int OpenForRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        int code = err == ENOENT ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr;
        throw KeyFileError(code, SysText("cannot open", path, err));
    }
    return fd;
}

// Up to limit bytes of the file.
std::string ReadUpTo(const std::string& path, size_t limit) {
    int fd = OpenForRead(path);
    std::string out;
    char buf[4096];
    while (out.size() < limit) {
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot read", path, err));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace

void WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode, Existing existing) {
    TempFile tmp(path);
    if (mode != 0600 && ::fchmod(tmp.fd(), mode) != 0)
        throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot set the mode of", path, errno));
    WriteAll(tmp.fd(), data, path);
    if (::fsync(tmp.fd()) != 0) throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot write", path, errno));
    tmp.Close(path);
    if (existing == Existing::Refuse) {
        MoveNoReplace(tmp, path);
        return;
    }
    if (std::rename(tmp.name().c_str(), path.c_str()) != 0)
        throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot create", path, errno));
    tmp.Release();
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string ReadWholeFile(const std::string& path) { return ReadUpTo(path, static_cast<size_t>(-1)); }

Bytes ReadFileExact(const std::string& path, size_t size) {
    std::string data = ReadUpTo(path, size + 1);
    if (data.size() != size)
        throw KeyFileError(SharedDefs::FileCheckErr,
                           path + " holds " + (data.size() > size ? "more than " + std::to_string(size)
                                                                  : std::to_string(data.size())) +
                               " bytes, a key of this curve takes " + std::to_string(size));
    return Bytes(data.begin(), data.end());
}

} // namespace CurveKeys::detail

