#pragma once
// A folder of this process's own for parsers that read a file by name; it is
// removed when the process ends normally. It lies in memory where the system
// has a folder for that: files written whole are made durable with fsync,
// which on a disk costs more than the parsing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace Fuzz {

class ScratchDir {
public:
    static const std::filesystem::path& Path() {
        static const ScratchDir dir;
        return dir.path_;
    }

    // Writes the bytes to a file of that name in the folder; returns its path.
    static std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
        const std::string path = (Path() / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    ScratchDir() {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0
                ? shm
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "burnfuzz.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::filesystem::path path_;
};

} // namespace Fuzz
