#pragma once
// The host commands of do_main, one function each, grouped by file:
// CmdConfig.cpp (configuration and package), CmdStatus.cpp (status and
// information), CmdDevice.cpp (device lines), CmdOffline.cpp (offline tools
// and the eFuse dump), WrapCall.cpp ("WrapCall").
#include "front/CallFrame.h"

namespace BurnCore::Cmd {

// Configuration and package commands.
int loadpara(CallCtx& ctx);
int rgcfgfile(CallCtx& ctx);
int pkg2img(CallCtx& ctx);
int chkpkgimg(CallCtx& ctx);
int chkoptstor(CallCtx& ctx);
int setcfgfile(CallCtx& ctx);
int preldpara(CallCtx& ctx);
int cfgtoxml(CallCtx& ctx);

// Status and information.
int getdldinfo(CallCtx& ctx);
int getglbdld(CallCtx& ctx);
int getimginfo(CallCtx& ctx);

// Burn and connection.
int burn(CallCtx& ctx);
int burnone(CallCtx& ctx);
int burnag(CallCtx& ctx);
int query_agdld(CallCtx& ctx);
int rst2dldboot(CallCtx& ctx);
int detect(CallCtx& ctx);

// Memory, flash and external storage.
int memread(CallCtx& ctx);
int memwrite(CallCtx& ctx);
int extstor_read(CallCtx& ctx);
int extstor_erase(CallCtx& ctx);
int flasherase(CallCtx& ctx);

// Board control.
int turn_blsecdld(CallCtx& ctx);
int sysreset(CallCtx& ctx);
int termode(CallCtx& ctx);
int runtmcfg(CallCtx& ctx);
int flash_uuid_rd(CallCtx& ctx);

// eFuse.
int efuseread(CallCtx& ctx);
int efuseburn(CallCtx& ctx);
int efusedump(CallCtx& ctx);

// Offline tools.
int genkey(CallCtx& ctx);
int genkeycsrc(CallCtx& ctx);
int genimghd(CallCtx& ctx);
int otpbuilder(CallCtx& ctx);


// Wrap call.
int WrapCall(CallCtx& ctx);

} // namespace BurnCore::Cmd
