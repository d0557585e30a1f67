#pragma once
// The section readers of the configuration load, in the order LoadPara runs
// them. Each reads the parsed top configuration file into the component's
// section records and returns 0 to let the load go on, or the result code
// that ends it.
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"

namespace SetupArgs {

// [config]: linenum, line ports and assist ports, then the three baud rates.
int LoadLineSettings(const IniFile& conf, CfgRecords& r);
// [config]: USB hardware ids and the port filters (read late in the load).
int LoadPortFilters(const IniFile& conf, CfgRecords& r);
// [security]; never ends the load.
void LoadSecurity(const IniFile& conf, CfgRecords& r);
// [agentboot], [bootloader], [bootld2], [system], [cp_system].
int LoadImageSections(const IniFile& conf, CfgRecords& r);
// [control] detection, reset and trace keys, and [test]; refuses a detection
// mode that would make no attempt.
int LoadDetectResetTrace(const IniFile& conf, CfgRecords& r);
// [control] loader timing and secure-download switches with their rules.
int LoadLoaderTiming(const IniFile& conf, CfgRecords& r);
// [control] versions, terminal modes, assist command, upgrade control word,
// run-time control; then the second-bootloader coherence rule.
int LoadVersionsAndBoard(const IniFile& conf, CfgRecords& r);
// Refuses, naming the key (or the selected product's storage) and the value,
// a storage layout the board cannot use: a storage or image name the tool
// does not know, a flash in use without a window, AP and CP flash windows
// that overlap. Says a CP flash size of 0 that tells the board it has none.
int CheckStorageLayout(const CfgRecords& r);
// Refuses, naming section, key and range, a value that will be sent to the
// board but does not fit the field that carries it (serial speeds, the
// header's control word, the run-time configuration record); warns about a
// flash size that is not a whole number of MB, which is used cut.
int CheckSentValues(const CfgRecords& r);
// Warnings about settings that run commands or inject faults.
void WarnRiskySettings(const CfgRecords& r);

} // namespace SetupArgs
