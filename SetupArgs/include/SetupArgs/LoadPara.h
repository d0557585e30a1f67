#pragma once
// Loading the top configuration file onto a parameter record.
//
// LoadParaToArgs is the entry of the main component's parameter-load front:
// it reads the file named by args.cfgfile (or config.ini in the tool folder)
// into the component's section records and copies them onto args, with a new
// run-parameter tree and the parameter dump. Loads are serialised by a lock of
// this component, whatever lock the caller holds.
//
// A load does not touch what running lines see: it fills only the record it
// is given (with its own copy of the line configuration) and leaves the three
// process-wide flash-layout values alone. The code that adopts the record as
// the loaded one calls ApplyFlashLayout(args) after a successful load.
#include <mutex>
#include <string>

#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// The whole load and transfer; 0 or the result code of the load. cfgRead,
// when given, is set to the configuration file the load reads (args.cfgfile,
// or the tool folder's config.ini when that is empty) before any step of the
// load can fail, so that a failed load still tells which file it was for.
// A stop (SharedDefs/UserBreak.h) that reaches this thread while the file
// is read, or by the end of the load, ends the load with DownloadBreakError
// before args takes anything from it.
int LoadParaToArgs(SharedDefs::ParaArgs& args, std::string* cfgRead = nullptr);

// The load proper (records only, no transfer): 0 or a result code. Leaves
// args.curdigest, the two parses and the change detector on args. The
// records of a successful load become the adopted ones (AdoptedCfgRecords),
// from which the next load starts; a failed load changes nothing.
int LoadPara(SharedDefs::ParaArgs& args);

// The part of the per-command copy (SharedDefs::Clone) that needs this
// component's types: gives the copy its own line configuration, flex and
// package flex records and change detector.
void CopyConfigRecords(SharedDefs::ParaArgs& args);

// Makes the shared flash-layout values follow a loaded record's storage
// layout; returns the change bits of ConstUpdateFromCfg (1 AP size, 2 CP size,
// 4 CP base) and logs each changed value at debug level.
int ApplyFlashLayout(const SharedDefs::ParaArgs& args);

// The load's last step; does nothing (the parameter dump is DumpArgsPara).
void DumpPara();

// The lock that serialises loads inside this component. Other operations of
// the component that write the section records may take it too.
std::mutex& ConfigLoadLock();

} // namespace SetupArgs
