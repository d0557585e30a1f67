#pragma once
// Helpers of the section loader tests: a scratch folder holding the top
// configuration file (so relative paths resolve there), the configuration
// parsed from a text, captured "Para" lines and small files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Journal/LogMgr.h"
#include "Journal/TestHooks.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"

namespace loaders_test {

namespace fs = std::filesystem;

// The "Para" lines of its lifetime, without the "[Para]    " prefix.
class ParaLines {
public:
    ParaLines() {
        Journal::LogMgr::Instance().AddMod("Para");
        Journal::LogMgr::Instance().ModLog("Para").setOn();
    }
    std::vector<std::string> At(Journal::Level level) const {
        std::vector<std::string> out;
        for (const auto& l : cap.lines())
            if (l.level == level && l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
        return out;
    }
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
    Journal::LogCapture cap;
};

// A scratch folder with "config.ini" made the top configuration file.
class CfgDir {
public:
    CfgDir() {
        std::string tmpl = (fs::temp_directory_path() / "loaders-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        Write("config.ini", "[config]\n");
        if (SetupArgs::SetTopCfgFile(Path("config.ini")) != 0) throw std::runtime_error("top cfg not set");
    }
    ~CfgDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    CfgDir(const CfgDir&) = delete;
    CfgDir& operator=(const CfgDir&) = delete;

    std::string Path(const std::string& rel = "") const { return rel.empty() ? dir_ : dir_ + "/" + rel; }
    std::string Write(const std::string& rel, const std::string& bytes) const {
        const std::string p = Path(rel);
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }

private:
    std::string dir_;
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

inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

} // namespace loaders_test
