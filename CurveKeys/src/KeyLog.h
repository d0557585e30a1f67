#pragma once
// The key component's log lines go to the logger of the empty name, whose
// lines carry no prefix. Tests may tap the lines to check what is (and is
// not) written.
#include <functional>
#include <string>

#include "Journal/LogMgr.h"

namespace CurveKeys::detail {

void LogInfo(const std::string& message);
void LogWarn(const std::string& message);
void LogError(const std::string& message);

using LogTap = std::function<void(Journal::Level, const std::string&)>;
// Every line also goes to tap while one is set; an empty function removes it.
void SetLogTap(LogTap tap);

} // namespace CurveKeys::detail
