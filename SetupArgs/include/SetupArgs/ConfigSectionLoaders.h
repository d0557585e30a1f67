#pragma once
// The section loaders as the configuration load calls them (SectionLoaders
// of LoadPara.h). The component installs them when it is loaded, so every
// LoadPara reads [package_info], [storage_cfg] and the flex sections.
#include <memory>

#include "SetupArgs/LoadPara.h"

namespace SetupArgs {

class ConfigSectionLoaders : public SectionLoaders {
public:
    int LoadPkgInfo(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) override;
    int ChkAndLdDefaultMVR(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) override;
    int LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) override;
    int LoadFlex(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) override;
    void LoadPkgFlx(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) override;
};

// Installs ConfigSectionLoaders for LoadPara (done once at load; a test that
// installed others calls it to put them back).
void InstallConfigSectionLoaders();

} // namespace SetupArgs
