#pragma once
// Small helpers shared by the key component's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/KeyArgs.h"
#include "KeyLog.h"

namespace CurveKeysTest {

using CurveKeys::Bytes;
namespace fs = std::filesystem;

inline std::string DataFile(const std::string& name) { return std::string(BURN_TEST_DATA) + "/" + name; }

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "curvekeys-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadText(const std::string& path) {
    Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Collects the component's log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        CurveKeys::detail::SetLogTap([this](Journal::Level level, const std::string& msg) {
            std::lock_guard<std::mutex> lk(mu_);
            lines_.emplace_back(level, msg);
        });
    }
    ~LogCapture() { CurveKeys::detail::SetLogTap({}); }

    std::vector<std::pair<Journal::Level, std::string>> Lines() const {
        std::lock_guard<std::mutex> lk(mu_);
        return lines_;
    }
    std::vector<std::string> At(Journal::Level level) const {
        std::vector<std::string> out;
        for (auto& [l, m] : Lines())
            if (l == level) out.push_back(m);
        return out;
    }
    bool Contains(const std::string& part) const {
        for (auto& [l, m] : Lines())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    std::string All() const {
        std::string all;
        for (auto& [l, m] : Lines()) all += m + "\n";
        return all;
    }

private:
    mutable std::mutex mu_;
    std::vector<std::pair<Journal::Level, std::string>> lines_;
};

// Runs a shell command (paths are test-made and quoted); exit status and output.
inline std::pair<int, std::string> RunShell(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {-1, out};
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = pclose(p);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

inline bool HaveOpensslTool() { return RunShell("openssl version").first == 0; }

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline CurveKeys::KeyArgs ArgsFor(const std::string& curve_type, int use_key_union = 0) {
    CurveKeys::KeyArgs a;
    a.curve_type = curve_type;
    a.use_key_union = use_key_union;
    return a;
}

} // namespace CurveKeysTest
