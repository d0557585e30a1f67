#pragma once
// Small helpers shared by the key component's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/KeyArgs.h"
#include "TestSupport/Logging.h"
#include "TestSupport/Shell.h"
#include "TestSupport/TempDir.h"

namespace CurveKeysTest {

using CurveKeys::Bytes;
namespace fs = std::filesystem;

using TestSupport::DataPath;
using TestSupport::LogCapture;
using TestSupport::ReadBytes;
using TestSupport::ReadString;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Runs a shell command (paths are test-made and quoted); exit status and output.
inline std::pair<int, std::string> RunShell(const std::string& cmd) {
    auto run = TestSupport::RunShell(cmd);
    return {run.status, std::move(run.output)};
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
