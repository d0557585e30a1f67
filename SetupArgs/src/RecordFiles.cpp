/*
 * Lists the input files a ParaArgs names, in this order: the configuration file, each flex's image
 * body and choice files, then the image bodies of the package flexes. The list is attached to an
 * output claim, so that a written file carries the inputs it came from. Null flex entries and
 * flexes without a file path add nothing.
 */
#include "SetupArgs/RecordFiles.h"

#include "SetupArgs/FlexRecords.h"

namespace SetupArgs {

using SharedDefs::InputRole;
using SharedDefs::RunInput;

std::vector<RunInput> RecordNamedFiles(const SharedDefs::ParaArgs& a) {
    std::vector<RunInput> named;
    if (!a.cfgfile.empty()) named.push_back({a.cfgfile, InputRole::ConfigurationInUse});
    if (a.flexlist)
        for (const auto& flex : *a.flexlist) {
            if (!flex) continue;
            // Each entry carries the flex name; choice files contribute the second element of each
            // choice item.
            if (flex->filepath) named.push_back({*flex->filepath, InputRole::ImageBody, flex->flexname});
            for (const auto& choice : flex->flx_choice_item_list)
                named.push_back({choice.second, InputRole::ChoiceFile, flex->flexname});
        }
    if (a.pkgflx_list)
        for (const auto& flex : *a.pkgflx_list)
            if (flex && flex->filepath) named.push_back({*flex->filepath, InputRole::ImageBody, flex->flexname});
    return named;
}

SharedDefs::OutputClaim LoadWrite(const std::string& path, SharedDefs::OutputRole role,
                                  const SharedDefs::ParaArgs& record, const std::string& entry) {
    return {path, role, entry, &record, RecordNamedFiles(record)};
}

} // namespace SetupArgs
