// Plugs the section loaders into the configuration load.
#include "SetupArgs/ConfigSectionLoaders.h"

#include "SetupArgs/FlexLoaders.h"
#include "SetupArgs/PackageLoaders.h"
#include "SetupArgs/StorageLoaders.h"

namespace SetupArgs {

// Each member forwards to the SetupArgs free function of the same name, passing the same arguments
// and returning its result unchanged.
int ConfigSectionLoaders::LoadPkgInfo(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    return SetupArgs::LoadPkgInfo(args, conf, rec);
}

int ConfigSectionLoaders::ChkAndLdDefaultMVR(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    return SetupArgs::ChkAndLdDefaultMVR(args, conf, rec);
}

int ConfigSectionLoaders::LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    return SetupArgs::LoadStorCfg(args, conf, rec);
}

int ConfigSectionLoaders::LoadFlex(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    return SetupArgs::LoadFlex(args, conf, rec);
}

// The free LoadPkgFlx returns nothing, so this member has no result to pass on.
void ConfigSectionLoaders::LoadPkgFlx(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    SetupArgs::LoadPkgFlx(args, conf, rec);
}

// Hands SetSectionLoaders a new shared instance; the static initialiser below runs this once when
// the library is loaded.
void InstallConfigSectionLoaders() { SetSectionLoaders(std::make_shared<ConfigSectionLoaders>()); }

namespace {
// Installed when the library is loaded, before any load can run.
const bool gInstalled = (InstallConfigSectionLoaders(), true);
} // namespace

} // namespace SetupArgs
