// The package flex sections "pkgflx0".."pkgflx19": the valid ones, in order.
#include <memory>

#include "CfgLoadLog.h"
#include "CfgGetOpt.h"
#include "FlexLoaders.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

void LoadPkgFlx(SharedDefs::ParaArgs& /*args*/, const IniFile& conf, CfgRecords& rec) {
    rec.pkgflxf_list = std::make_shared<SharedDefs::PkgFlxList>();
    // The rest of the load logs again, whatever switched the logger off.
    ParaLog().setOn();
    ParaLog().log("LoadPkgFlx");

    for (int index = 0; index < SharedDefs::gMaxPkgFlxNum; ++index) {
        const std::string sect = StrFormat("pkgflx%d", index);
        if (!conf.HasOption(sect, "filepath")) continue;

        auto img = std::make_shared<TPkgFlximg>();
        img->flexname = sect;
        // Taken as written: no separator translation for package flex paths.
        img->filepath = GetImageAbsFile(FlexKeyText(conf, sect, "filepath"));
        if (conf.HasOption(sect, "storage_type")) img->opt_storage_type_str = FlexKeyText(conf, sect, "storage_type");
        if (conf.HasOption(sect, "burnaddr")) img->burnaddr = CfgGetHex(conf, sect, "burnaddr", 0, CfgOnBad::Refuse);
        if (conf.HasOption(sect, "bindtype")) img->bindtype = FlexKeyText(conf, sect, "bindtype");

        if (img->valid() == 1) {
            rec.pkgflxf_list->push_back(img);
            ParaLog().logDebug(StrFormat("pkgflxf_list.append(%s)", sect.c_str()));
        } else {
            ParaLog().logError(StrFormat("invalid config, filepath:%s, burnaddr 0x%llx", img->filepath->c_str(),
                                         static_cast<unsigned long long>(img->burnaddr)));
        }
    }
}

} // namespace SetupArgs
