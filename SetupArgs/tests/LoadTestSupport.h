#pragma once
// Helpers of the configuration load tests: the "Para" logger registered and
// captured, temporary folders, file times.
#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Journal/LogMgr.h"
#include "Journal/TestHooks.h"

namespace cfgload_test {

namespace fs = std::filesystem;

inline Journal::CModLog& Para() {
    Journal::LogMgr::Instance().AddMod("Para");
    return Journal::LogMgr::Instance().ModLog("Para");
}

// Captures the "Para" lines; texts come without the "[Para]    " prefix.
class ParaCapture {
public:
    ParaCapture() { Para(); }
    std::vector<std::string> Texts(Journal::Level level) const {
        std::vector<std::string> out;
        for (const auto& l : cap.lines())
            if (l.level == level && l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> Debug() const { return Texts(Journal::Level::Debug); }
    std::vector<std::string> Info() const { return Texts(Journal::Level::Info); }
    std::vector<std::string> Warn() const { return Texts(Journal::Level::Warning); }
    std::vector<std::string> Error() const { return Texts(Journal::Level::Error); }
    bool Has(Journal::Level level, const std::string& text) const {
        auto v = Texts(level);
        return std::find(v.begin(), v.end(), text) != v.end();
    }
    bool Contains(const std::string& part) const {
        for (const auto& l : cap.lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    void Clear() { cap.clear(); }

private:
    const std::string prefix = "[Para]    ";
    Journal::LogCapture cap;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "cfgload-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    std::string path_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void SetMtime(const std::string& path, double secs) {
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(secs);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    ::utimensat(AT_FDCWD, path.c_str(), ts, 0);
}

inline double Mtime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

} // namespace cfgload_test
