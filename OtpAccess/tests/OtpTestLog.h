#pragma once
// The logger the eFuse tests hand their records as owner name, and the
// prefix it puts before every line.
#include <string>

#include "Journal/LogMgr.h"

namespace OtpAccessTest {

inline const std::string kOwner = "Thread7";
inline const std::string kPrefix = "[" + kOwner + "]    ";

inline void RegisterOwner() { Journal::LogMgr::Instance().AddMod(kOwner); }

} // namespace OtpAccessTest
