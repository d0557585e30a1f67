#pragma once
// The one package controller of the process, and the package commands that
// go through it.
#include "BundleWarden/CBundleWarden.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

BundleWarden::CBundleWarden& PackageController();

// The production line's package commands: refused with ParameterError when
// the configuration uses no package, otherwise the controller's answer.
int PackagePkg2Img(SharedDefs::ParaArgs& args);
int PackageChkPkgImg(SharedDefs::ParaArgs& args);

// The command line's pkg2img: a whole draw-mode package run on a step
// controller of its own (the host marks the product-selection steps; here
// they are marked done), pre-extract then post-extract. A package that calls
// for regeneration or a roll back is refused with ParameterError after the
// pre-extract step.
int PackageRunFromCli(SharedDefs::ParaArgs& args);

} // namespace BurnCore
