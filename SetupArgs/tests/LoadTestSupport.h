#pragma once
// Helpers of the configuration load and section loader tests: the "Para"
// logger registered and captured, a scratch folder holding the top
// configuration file, the configuration parsed from a text, parameter records
// and file times.
#include <sys/stat.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Journal/LogMgr.h"
#include "Journal/LogNames.h"
#include "TestSupport/Logging.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/TempDir.h"

namespace cfgload_test {

namespace fs = std::filesystem;

using TestSupport::DataPath;
using TestSupport::ReadString;
using TestSupport::TempDir;
using TestSupport::WriteFile;

inline Journal::CModLog& Para() {
    Journal::LogMgr::Instance().AddMod(Journal::LogNames::Para);
    return Journal::LogMgr::Instance().ModLog(Journal::LogNames::Para);
}

// Captures the "Para" lines of its lifetime; texts come without the
// "[Para]    " prefix. Leaves the logger's on/off state as it finds it.
class ParaCapture {
public:
    ParaCapture() { Para(); }
    std::vector<std::string> At(Journal::Level level) const {
        std::vector<std::string> out;
        for (const auto& l : cap.lines())
            if (l.level == level && l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> Debug() const { return At(Journal::Level::Debug); }
    std::vector<std::string> Info() const { return At(Journal::Level::Info); }
    std::vector<std::string> Warn() const { return At(Journal::Level::Warning); }
    std::vector<std::string> Error() const { return At(Journal::Level::Error); }
    bool Has(Journal::Level level, const std::string& text) const {
        const auto v = At(level);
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
    TestSupport::LogCapture cap;
};

// The capture of the section loader tests, which switch "Para" on first: no
// loader test mutes it on purpose before it starts.
class ParaLines : public ParaCapture {
public:
    ParaLines() { Para().setOn(); }
};

// A scratch folder with "config.ini" made the top configuration file, so
// relative paths of a section resolve there.
class CfgDir : public TempDir {
public:
    CfgDir() {
        Write("config.ini", "[config]\n");
        if (SetupArgs::SetTopCfgFile(Path("config.ini")) != 0) throw std::runtime_error("top cfg not set");
    }
};

inline SetupArgs::IniFile Conf(const std::string& text) {
    SetupArgs::IniFile f;
    f.ReadString(text);
    return f;
}

// A parameter record in an ordinary load (or in the given package-to-image step).
inline SharedDefs::ParaArgs Args(int p2iStep = SharedDefs::LdCallParaClass::p2iload_invalid_step) {
    SharedDefs::ParaArgs a;
    a.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    if (p2iStep != SharedDefs::LdCallParaClass::p2iload_invalid_step) {
        a.tLdCallPara->SetP2ICallAssPara();
        a.tLdCallPara->p2iload_cur_step = p2iStep;
    } else {
        a.tLdCallPara->SetInterEmptyAssPara();
    }
    return a;
}

// What every section-loader test starts from: a scratch top configuration
// folder, the "Para" lines, an ordinary parameter record, the load's records
// and the parsed configuration.
class LoaderTest : public ::testing::Test {
protected:
    CfgDir dir;
    ParaLines lines;
    SharedDefs::ParaArgs args = Args();
    SetupArgs::CfgRecords rec;
    SetupArgs::IniFile conf;
};


inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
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
