#pragma once
// Whole-file reads and writes for tests, and the path of a test's data files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The whole file as a string; "" when it is missing or unreadable, so a test
// can compare against the expected text without a separate existence check.
inline std::string ReadString(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // In one read of the buffer, not a character at a time: the snapshots of
    // a tool folder read its programs, which are large in a sanitizer build.
    std::ostringstream out;
    if (in) out << in.rdbuf();
    return out.str();
}

// The whole file as bytes; empty when it is missing or unreadable.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content. A write that fails throws: a test whose set-up
// silently lost its input would check the wrong thing.
inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write test file " + path);
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

#ifdef BURN_TEST_DATA
// A file or folder under the test program's own tests/data.
inline std::string DataPath(const std::string& rel) { return std::string(BURN_TEST_DATA) + "/" + rel; }
#endif

} // namespace TestSupport
