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
#include <memory>
#include <mutex>

#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// The whole load and transfer; 0 or the result code of the load.
int LoadParaToArgs(SharedDefs::ParaArgs& args);

// The load proper (records only, no transfer): 0 or a result code. Leaves
// args.curdigest, the two parses and the change detector on args. The
// records of a successful load become the adopted ones (AdoptedCfgRecords),
// from which the next load starts; a failed load changes nothing.
int LoadPara(SharedDefs::ParaArgs& args);

// Makes the shared flash-layout values follow a loaded record's storage
// layout; returns the change bits of ConstUpdateFromCfg (1 AP size, 2 CP size,
// 4 CP base) and logs each changed value at debug level.
int ApplyFlashLayout(const SharedDefs::ParaArgs& args);

// Kept for callers of the load's last step; does nothing.
void DumpPara();

// The lock that serialises loads inside this component. Other operations of
// the component that write the section records may take it too.
std::mutex& ConfigLoadLock();

// The section loaders of [package_info], the package product frame,
// [storage_cfg] and the numbered flex sections, which the load calls in its
// fixed order. Their implementation lives with the section loaders; until one
// is installed, the load behaves as if those sections were absent.
class SectionLoaders {
public:
    virtual ~SectionLoaders() = default;
    // Each reads into the records of the load in progress.
    virtual int LoadPkgInfo(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) = 0;
    virtual int ChkAndLdDefaultMVR(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) = 0;
    virtual int LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) = 0;
    virtual int LoadFlex(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) = 0;
    // Sets the component logger on before reading; never ends the load.
    virtual void LoadPkgFlx(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) = 0;
};

// Installs the loaders the load calls; null puts the placeholder back.
void SetSectionLoaders(std::shared_ptr<SectionLoaders> loaders);
std::shared_ptr<SectionLoaders> GetSectionLoaders();

} // namespace SetupArgs
