// The step-walking flows that hand configuration items to configuration
// regeneration (product-selection generation, regeneration mode, draw roll
// back) need that regeneration in place; until then they refuse.
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"

namespace BundleWarden {

namespace {
int Refuse(const char* flow) {
    ModLog().logError(std::string(flow) + " failed, not available in this build");
    return SharedDefs::ParameterError;
}
} // namespace

int CBundleWarden::PkgProdSelFlow(const SharedDefs::ParaArgs&) { return Refuse("PkgProdSelFlow"); }
int CBundleWarden::PkgPostExtRegenMode(const SharedDefs::ParaArgs&) { return Refuse("PkgPostExtRegenMode"); }
int CBundleWarden::PkgPostExtDrawRollMd(const SharedDefs::ParaArgs&) { return Refuse("PkgPostExtDrawRollMd"); }

} // namespace BundleWarden
