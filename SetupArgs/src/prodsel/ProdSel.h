#pragma once
// Product selection generation: the steps that rebuild the top configuration
// file for the product a package selects. Each edits the caller's document
// in memory and marks the regeneration items changed where it changed it.
#include <string>
#include <vector>

#include "SetupArgs/IniFile.h"
#include "prodsel/SelGenBaseCfgPara.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

// The generator of the product selection phase: reads the top configuration
// file, runs PrSelGenProdSelCfg and rewrites the file when the items were
// marked changed. 0, FileNotExistErr or PrSelGenProdSelCfg's code.
int PrSelGenCfgfile(RegenArgs& a);

// Records the selection in [package_info], reloads the package product frame
// and runs the generation from the base ini and the storage step.
int PrSelGenProdSelCfg(RegenArgs& a, IniFile& cf);

// The format path of the selected product into [storage_cfg].
int PrSelGenFrPrMgr(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state);
int PrSelGenStorageCfg(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state);

// 1 when the product's base ini is not the one recorded as merged last time.
int PrSelChkBsIniCfgChg(const RegenArgs& a, const std::string& select_base_inicfg_cur);
// Removes the listed sections; ParameterError at the first one cf lacks.
int PrSelGenClrCmnSects(RegenArgs& a, IniFile& cf, const std::vector<std::string>& sections);
// Removes flexfile0..19 unless kept; returns 0.
int PrSelGenClearFlexs(RegenArgs& a, IniFile& cf, const std::vector<std::string>& reserved);

// The coherence rules of the bootloader switches; 0 or ParameterError.
int Bootld2CoherentChk(const IniFile& cf);
int ForbidBl1CoherentChk(const IniFile& cf);
// Both rules, the second only when the first holds; on a failure logs
// "<op> <rule> fail" and returns ParameterError.
int CoherentChkAs(const IniFile& cf, const char* op);
inline int BaseIniCoherentChk(const IniFile& basecf) { return CoherentChkAs(basecf, "BaseIniCoherentChk"); }

// Merges the selected product's base ini and overwrite ini into cf.
int PrSelGenFrBaseCfg(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state);

} // namespace SetupArgs
