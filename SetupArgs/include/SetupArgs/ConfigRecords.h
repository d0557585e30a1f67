#pragma once
// The section records of one configuration load.
//
// Every load fills its own CfgRecords, made by NewLoadRecords() as a copy of
// the records of the last successful load, so a key that a file leaves out
// (and that its reader keeps) keeps that load's value, exactly as the
// readers expect. Only when the whole load succeeds does it become the
// adopted set (AdoptCfgRecords); a failed or refused load is simply dropped
// and changes nothing that earlier loads handed out. Records handed to a
// parameter record (the line configuration, the flex lists, the port filter
// lists) therefore never change after the load that made them.
#include <memory>

#include "SetupArgs/ControlRecord.h"
#include "SharedDefs/DeepPtr.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/LineConfig.h"
#include "SetupArgs/PackageInfo.h"
#include "SetupArgs/SectionRecords.h"
#include "SetupArgs/StorageCfg.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

struct CfgRecords {
    SharedDefs::FlxFLNotExistErrInfo t_flxfile_not_exit_errinfo; // reset by the flex loader
    Tconfig config;                  // [config] baud rates and port filters
    StorageCfg storage_cfg;          // reset by the storage loader
    PackageInfo package_info;        // [package_info] with the product selection
    TSecurity security;
    TAgimg agimg;
    TBlimg blimg;
    TBl2img bl2img;
    TSysimg sysimg;
    TCPSysimg cp_sysimg;
    TControl control;                // [control] and [test]
    SharedDefs::DeepPtr<SharedDefs::FlexList> flexflist;      // "flexfile<n>" sections
    SharedDefs::DeepPtr<SharedDefs::PkgFlxList> pkgflxf_list; // "pkgflx<n>" sections
    LineConfig lineconfig;           // linenum and the line ports of [config]
};

// The records of the last successful load; records in their initial state
// before the first one. Never null.
std::shared_ptr<const CfgRecords> AdoptedCfgRecords();
// A fresh set for a load: a copy of the adopted records sharing nothing.
std::shared_ptr<CfgRecords> NewLoadRecords();
// Makes the records of a successful load the adopted ones.
void AdoptCfgRecords(std::shared_ptr<const CfgRecords> records);

} // namespace SetupArgs
