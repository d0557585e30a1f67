#pragma once
// Tool set-up for a host that does not go through the command line: loading
// the top configuration file onto a record of the host's own, building the
// shared image set, and asking which automatic termination modes the loaded
// configuration allows. The top configuration file is the one "setcfgfile"
// named through do_main, or the tool folder's config.ini.
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// Loads the top configuration file onto a new record with an internal-empty
// load-step record and builds the shared image set from it
// (BurnCore/ImageLookups.h). The record is not handed to the production
// line: device commands still need "loadpara". The process arguments (after
// the program name) must be empty. 0, ParameterError for arguments, or the
// build's code.
int do_init(const std::vector<std::string>& argv = {});

// Loads the configuration file named by args.cfgfile (the tool folder's
// config.ini when empty) onto args, the host's record, and answers the
// load's code. It needs:
// - a load-step record in args (tLdCallPara, SharedDefs/LdCallPara.h) that
//   lets a load go ahead; for a load of the host's own that is an
//   internal-empty one, as do_init gives its record:
//       args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
//       args.tLdCallPara->SetInterEmptyAssPara();
//   Without one the load refuses with ParameterError ("LoadPara tLdCallPara
//   not exist").
// - a top configuration file ("setcfgfile" through do_main), normally the
//   file args.cfgfile names: relative image and key paths are taken against
//   its folder. While none is set, a file that names such paths fails with
//   UnknownExceptError.
// As after every load, the log outputs keep off the configuration file the
// load read (the tool folder's config.ini for an empty args.cfgfile) and the
// files it names, also when the load fails. Nothing else changes: no image
// set, no hand-over, no lock.
int do_LoadParaToArg(SharedDefs::ParaArgs& args);

// 1 when the automatic termination mode TermMdNum (SharedDefs::AutoTermMd*)
// is allowed by the loaded record args: mode 0 always, modes 1 to 3 when
// their name ("reset", "poweroff", "resetdldboot") is one of the
// comma-separated pieces of the run parameters' AutoTerminateList, exactly;
// else 0.
int ChkTermMdSupFrCmdArg(const SharedDefs::ParaArgs& args, int TermMdNum);

} // namespace BurnCore
