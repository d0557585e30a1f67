#include "ImgFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Image::files {

namespace {

bool StatOf(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void WriteFully(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

bool Exists(const std::string& path) {
    struct stat st{};
    return StatOf(path, st);
}

bool IsDir(const std::string& path) {
    struct stat st{};
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st{};
    return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> Size(const std::string& path) {
    struct stat st{};
    if (!StatOf(path, st)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<Bytes> ReadAll(const std::string& path) {
    if (path.empty() || IsDir(path)) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    Bytes out;
    unsigned char buf[65536];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) break;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw std::runtime_error("read failed: " + path);
    return out;
}

bool CanRead(const std::string& path) {
    if (path.empty() || IsDir(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool WriteAtomic(const std::string& path, const Bytes& bytes) {
    if (path.empty() || IsDir(path)) return false;
    std::string tmpl = path + ".tmpXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    // Keep the mode of the file being replaced; a new file gets the usual 0644.
    struct stat st{};
    ::fchmod(fd, StatOf(path, st) ? (st.st_mode & 07777) : 0644);
    try {
        WriteFully(fd, bytes);
        if (::fsync(fd) != 0) throw std::runtime_error("fsync failed: " + tmpl);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    if (::close(fd) != 0 || std::rename(tmpl.c_str(), path.c_str()) != 0) {
        ::unlink(tmpl.c_str());
        throw std::runtime_error("replacing " + path + " failed: " + std::strerror(errno));
    }
    return true;
}

} // namespace Image::files
