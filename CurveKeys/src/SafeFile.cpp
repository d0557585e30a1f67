#include "SafeFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "KeyErrors.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UniqueFd.h"

namespace CurveKeys::detail {

namespace {

std::string SysText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// Up to limit bytes of the file.
std::string ReadUpTo(const std::string& path, size_t limit) {
    SharedDefs::UniqueFd fd = SharedDefs::UniqueFd::Open(path, O_RDONLY);
    if (!fd.valid()) {
        const int err = errno;
        const int code = err == ENOENT ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr;
        throw KeyFileError(code, SysText("cannot open", path, err));
    }
    std::string out;
    std::uint8_t buf[4096];
    while (out.size() < limit) {
        const long long n = SharedDefs::ReadFull(fd.get(), std::span(buf, std::min(sizeof buf, limit - out.size())));
        if (n < 0) throw KeyFileError(SharedDefs::FileCheckErr, SysText("cannot read", path, errno));
        if (n == 0) break;
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

} // namespace

void WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode, Existing existing) {
    try {
        SharedDefs::WriteFileAtomic(path, data, mode, existing);
    } catch (const SharedDefs::FileWriteError& e) {
        if (e.step() == SharedDefs::FileWriteError::Step::Rename && e.err() == EEXIST)
            throw KeyFileError(SharedDefs::FileCheckErr, "key file " + path + " exists");
        throw KeyFileError(SharedDefs::FileCheckErr, e.what());
    }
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
