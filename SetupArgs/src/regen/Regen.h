#pragma once
// Configuration regeneration after package extraction: forward from the
// items package control hands over, backward by removing what a package
// added, and the module-level operations around them.
#include <string>

#include "SetupArgs/IniFile.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

// The generators of the post-extract phase.
int FwdGenCfgFile(RegenArgs& a);
int BwdGenCfgFile(RegenArgs& a);

// The handed-over package state into [package_info]; op names the caller in
// the log lines ("RegenRegenerateStateCfg" or "BwdGenStateCfg") and expected
// is the only state it accepts. 0, ParameterError or PkgIniCfgRegenStateErr.
int RegenStateItemAs(RegenArgs& a, IniFile& cf, const char* op, const std::string& expected);
int RegenRegenerateStateCfg(RegenArgs& a, IniFile& cf);
int BwdGenStateCfg(RegenArgs& a, IniFile& cf);

// The items of one image section, and of the package flex sections.
int RegenRESCfg(RegenArgs& a, IniFile& cf, const std::string& section_x);
int RegenCfgPkgFlxs(RegenArgs& a, IniFile& cf);
// The second bootloader of the items and of the file must agree.
int FwdGenRESDataCoherentChk(RegenArgs& a, const IniFile& cf);
// Removes pkgflx0..19; returns 0.
int BwdClearPkgFlxs(RegenArgs& a, IniFile& cf);

// A handed-over storage layout into [storage_cfg].
int RegenStorageCfg(RegenArgs& a, IniFile& cf);

// Backups under "fwdbackuped_<key>" of the items the backup map names, and
// their restore.
int RegenFwdBkupCfg(RegenArgs& a, IniFile& cf);
int RegenFwdPreDefCfg(RegenArgs& a, IniFile& cf);
int RegenFwdBkupRES(RegenArgs& a, IniFile& cf);
int RegenFwdBkupItem(IniFile& cf, const std::string& section_x, const std::string& org_key_x);
int BwdGenResCfg(RegenArgs& a, IniFile& cf);
int BwdRestoreRES(RegenArgs& a, IniFile& cf);
int BwdRestoreBkupItem(IniFile& cf, const std::string& section_x, const std::string& backup_key_x);

} // namespace SetupArgs
