#pragma once
// Loaders of the numbered flex sections of the top configuration file:
// "flexfile0".."flexfile19" into CfgRecords::flexflist (with the forced-missing
// record t_flxfile_not_exit_errinfo) and "pkgflx0".."pkgflx19" into
// CfgRecords::pkgflxf_list. A flex section either names one file or, with
// choose_path_by_chipid = 1, a list of candidate files tied to chip ids,
// built by ordered index or by compare sequence.
//
// Every operation returns 0 or a result code of SharedDefs and logs under
// "Para"; nothing throws out of them except a refused value (CfgRefusedError)
// or an unexpected failure of the platform, both caught by the configuration
// load.
#include <string>

#include "CfgGetOpt.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// A text key of a flex section that decides which file goes where on which
// board (path, storage type, bind type, chip id, compare sequence): refused
// when present but unreadable.
inline std::string FlexKeyText(const IniFile& conf, const std::string& sect, const std::string& key) {
    return CfgGetStr(conf, sect, key, "", CfgOnBad::Refuse);
}

// The two chip-id choice modes (select_chipid_mode).
inline constexpr const char* FlxChocModeOrderedIndex = "file_chipid_by_ordered_index";
inline constexpr const char* FlxChocModeCompareSeq = "file_chipid_by_compare_seq";
// Candidates per choice section (indexes 0 to 5).
inline constexpr int max_choice_cnt = 6;
// The chip id of a compare-sequence candidate whose file was missing at load
// time. An ini value can never hold a carriage return, and a chip id read
// from a board is hexadecimal text, so this equals no chip id.
inline constexpr const char* FlxChocNoChipId = "\r";

// Flex image sections. Binds a new flexflist and resets the forced-missing
// record, then reads the sections in order. 0 also when a forced file is
// missing while a package is configured (the record then names it and the
// sections after it are not read); FileNotExistErr for a forced file missing
// without a package; ParameterError for an inconsistent choice section; or
// the code of the choice loader.
int LoadFlex(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// The forced-missing rule of a single-file section: FileNotExistErr without a
// package, else 0 with the forced-missing record filled.
int RaiseForcedFlxNotExistErr(const SharedDefs::ParaArgs& args, CfgRecords& rec, const TFleximg& fleximg);
// 1 when a chip-id choice record is on AP or CP flash, has a burn address
// and at least one candidate; else 0.
int ChkValidForFlxChoc(const SharedDefs::ParaArgs& args, const TFleximg& fleximg);
// The forced-missing rule of a forced choice section's candidates: 0 when all
// exist or a package is configured (record filled, fleximg marked), else
// FileNotExistErr. Optional sections answer 0 unlooked.
int ChkRaiseFlxChocPath(const SharedDefs::ParaArgs& args, CfgRecords& rec, TFleximg& fleximg);

// Chip-id choice lists: fill fleximg's choice state from the section named
// fleximg.flexname. 0, ParameterError, or (ordered index) the code of a
// failed compare sequence.
int LoadFlxChoiceInfo(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg);
int LoadFlxChocByOrderedIndex(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg);
int LoadFlxChocByCompareSeq(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg);

// Checks a file against a compare sequence ("pos:hexbytes;pos:hexbytes..."):
// 0 when every part holds, FileCheckErr when the file cannot be opened or a
// part's bytes differ, ParameterError for a malformed or out-of-bounds part.
// A part may reach the file's last byte; a negative position is malformed.
int CompSeqFlxChocFile(const SharedDefs::ParaArgs& args, const std::string& chocfilepath,
                       const std::string& compseq_full_content);

// Package flex sections. Binds a new pkgflxf_list, switches the "Para"
// logger on and keeps the valid sections; never fails.
void LoadPkgFlx(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);

} // namespace SetupArgs
