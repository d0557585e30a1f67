#pragma once
// The host's entries into the main component: the command entry do_main with
// its 35 commands, and the wrap-call entry WrapCallMain.
//
// Both run to completion on the caller's thread, answer an integer result
// code (SharedDefs/ErrorCodes.h: the codes' names, and GetErrorInfo for a
// code's text) and let no exception out: a call field that
// the command cannot do without answers ParameterError, any other failure
// outside a command's own catch-all UnknownExceptError, each with an error
// line. A record without lineid receives 0xFFFFFFFF.
#include <string>
#include <string_view>

#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

int do_main(const std::string& cmd, SharedDefs::CmdArgs& cmdargs);

int WrapCallMain(SharedDefs::CmdArgs& cmdargs);

// The 35 command names, in the order do_main tests them.
inline constexpr std::string_view DoMainCommands[] = {
    "loadpara",  "rgcfgfile",   "pkg2img",     "chkpkgimg",    "chkoptstor",    "burn",
    "burnone",   "burnag",      "query_agdld", "rst2dldboot",  "getdldinfo",    "getglbdld",
    "WrapCall",  "detect",      "efuseread",   "efuseburn",    "efusedump",     "genkey",
    "genkeycsrc", "genimghd",   "otpbuilder",  "memread",      "memwrite",      "extstor_read",
    "extstor_erase", "flasherase", "turn_blsecdld", "getimginfo", "setcfgfile", "preldpara",
    "sysreset",  "termode",     "runtmcfg",    "flash_uuid_rd", "cfgtoxml"};

// The wrap-call command names (WrapCallCtxClass::CmdStr), in the order they
// are tested.
inline constexpr std::string_view WrapCallCommands[] = {"FetchChipId", "FetchFbDevVer",
                                                        "TryChkChocFlxChipId"};

} // namespace BurnCore
