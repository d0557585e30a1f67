#pragma once
// What the tool-setup layer uses of the configuration component (SetupArgs):
// the load and its neighbours, the difference test of a reload, the deep copy
// of the configuration records a parameter record holds, and the flex
// sections the image-set build reads. ToolState holds the one in use; the
// default forwards to SetupArgs, tests install fakes.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Image/FlexChoice.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// The outcome of the difference processing of a just-loaded record.
struct ConfDiffResult {
    int unmatch = 0;          // non-zero: something other than a line port changed
    std::set<std::int64_t> linechg; // lines whose port changed
};

// One flex or package flex section as the image-set build reads it.
struct FlexSection {
    std::string flexname;
    std::string filepath;
    std::string bindtype;
    std::uint32_t burnaddr = 0;
    std::optional<std::string> opt_storage_type_str;
    std::int64_t choose_path_by_chipid = 0; // 1: body chosen by chip id (flex only)
    bool valid = false;                     // the section's own test; not asked for a chip-id choice
    Image::ChoiceFlxFileInfo choice;        // filled only for a chip-id choice section
};

class ConfigService {
public:
    virtual ~ConfigService() = default;

    // The current top configuration file, "" while none is set.
    virtual std::string GetTopCfgFile() = 0;
    virtual int SetTopCfgFile(const std::optional<std::string>& cfgfile) = 0;
    // Loads args.cfgfile (the tool folder's config.ini when empty) onto args;
    // 0 or the load's code. Sets cfgRead to the file the load reads before it
    // can fail.
    virtual int LoadParaToArgs(SharedDefs::ParaArgs& args, std::string& cfgRead) = 0;
    // Checks cfgfile as a load would and makes the shared values follow
    // the flash layout that load would publish; on failure nothing changes.
    virtual int PreLoadConstPara(const std::string& cfgfile) = 0;
    virtual int RegenCfgFile(SharedDefs::ParaArgs& args) = 0;
    // Makes the shared flash-layout values follow a loaded record.
    virtual void ApplyFlashLayout(const SharedDefs::ParaArgs& args) = 0;
    // Runs args.t_conf_diff's difference processing (args.t_conf_diff is
    // set); throws when it fails.
    virtual ConfDiffResult ConfDiffProc(const SharedDefs::ParaArgs& args) = 0;
    // Completes a working copy made by SharedDefs::Clone: gives it copies of
    // its own of the configuration records (lineconfig, the flex lists, the
    // change detector).
    virtual void CopyConfigRecords(SharedDefs::ParaArgs& args) = 0;
    // The tree's automatic termination list; no value without a tree.
    virtual std::optional<std::string> AutoTerminateList(const SharedDefs::ParaArgs& args) = 0;
    virtual std::vector<FlexSection> FlexSections(const SharedDefs::ParaArgs& args) = 0;
    virtual std::vector<FlexSection> PkgFlxSections(const SharedDefs::ParaArgs& args) = 0;
};

} // namespace BurnCore
