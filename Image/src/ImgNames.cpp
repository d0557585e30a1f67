#include "ImgNames.h"

namespace Image {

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
