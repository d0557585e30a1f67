#include "Image/ByteReaders.h"

#include <stdexcept>

namespace Image {

std::uint32_t getint32(std::span<const std::uint8_t> data) {
    if (data.size() < 4)
        throw std::out_of_range("getint32 needs 4 bytes, got " + std::to_string(data.size()));
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

std::uint64_t getint64(std::span<const std::uint8_t> data) {
    if (data.size() < 8)
        throw std::out_of_range("getint64 needs 8 bytes, got " + std::to_string(data.size()));
    return getint32(data) | static_cast<std::uint64_t>(getint32(data.subspan(4))) << 32;
}

namespace {

// The text before the extension; the extension starts at the last dot of the
// final component, not counting dots that lead the component.
std::string Stem(const std::string& path) {
    const std::size_t comp = path.find_last_of('/');
    std::size_t start = comp == std::string::npos ? 0 : comp + 1;
    while (start < path.size() && path[start] == '.')
        ++start;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start)
        return path;
    return path.substr(0, dot);
}

} // namespace

std::string GetImgName(const std::string& biname) { return Stem(biname) + ".img"; }

std::string GetImgPath(const std::string& imgname) { return Stem(imgname) + ".bin"; }

} // namespace Image
