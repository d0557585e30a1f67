#pragma once
// A FIFO where a test wants hostile input in a file's place.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace TestSupport {

// Makes a FIFO at path (its parent folders too); the path.
inline std::string MakeFifo(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path);
    return path;
}

} // namespace TestSupport
