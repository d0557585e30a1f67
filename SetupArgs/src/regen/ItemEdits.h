#pragma once
// Edits of one configuration item that report whether the document changed,
// so that a generation that changes nothing leaves the file alone. None of
// them marks the regeneration items; the caller does where it needs to.
#include <string>

#include "SetupArgs/IniFile.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

// 1 when the section or key was added or the value replaced (an exact text
// comparison, case counts); 0 when the item already held val_x.
int RegenItemTestAndSetVal(IniFile& cf, const std::string& section_x, const std::string& key_x,
                           const std::string& val_x);
// 1 when the section or the key is missing.
int RegenItemTestMiss(const IniFile& cf, const std::string& section_x, const std::string& key_x);
// 1 when the item exists and is not "initial_no_change".
int RegenItemChkRegened(const IniFile& cf, const std::string& section_x, const std::string& key_x);
// RegenItemChkRegened on the package state item; args is not read.
int RegenChkCfgRegened(const SharedDefs::ParaArgs& args, const IniFile& cf);

} // namespace SetupArgs
