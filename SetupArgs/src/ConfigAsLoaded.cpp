#include "SetupArgs/ConfigAsLoaded.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "LoadInternal.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

namespace {

// Why a configuration the load refuses names files no list tells.
std::string NotLoaded(const std::string& cfgfile, int ret) {
    const SharedDefs::ConfigRefusal refusal = SharedDefs::TakeConfigRefusal();
    std::string why = cfgfile + " does not load (" + SharedDefs::StrFormat("ret=0x%08x", static_cast<unsigned>(ret));
    if (const std::string& text = SharedDefs::GetErrorInfo(ret); !text.empty()) why += " " + text;
    if (!refusal.text.empty()) why += ": " + refusal.text;
    return why + ")";
}

} // namespace

void NoteConfigAsLoaded(const std::string& cfgfile) {
    const std::string path = cfgfile.empty() ? GetDefaultCfgFile() : cfgfile;
    SharedDefs::ParaArgs scratch;
    scratch.cfgfile = path;
    const std::string problem = SharedDefs::InputProblem(path);
    if (problem == "does not exist") {
        // No configuration: the files a load would take by default, in the
        // tool folder, are still the tool's.
        scratch.ag_biname = GetDefaultAbsFile("agentboot.bin");
        scratch.arg_chk_info_path = GetDefaultAbsFile("imagedata.json");
        SharedDefs::NoteConfigFiles(scratch, {});
        return;
    }
    if (!problem.empty()) {
        SharedDefs::NoteConfigFiles(scratch, {}, path + " " + problem);
        return;
    }
    std::string unlisted;
    std::vector<SharedDefs::RunInput> named;
    {
        std::lock_guard<std::mutex> lk(ConfigLoadLock());
        SharedDefs::TakeConfigRefusal(); // an earlier load's refusal is not this one's cause
        try {
            // Its names resolve as a load of it resolves them, the records'
            // paths included.
            const TopCfgFileOnThisThread asTop(path);
            std::shared_ptr<CfgRecords> rec;
            const int ret = detail::CheckAsTheLoad(path, scratch, rec);
            if (ret == 0) {
                scratch = detail::NamedByRecords(scratch, path, *rec);
                named = RecordNamedFiles(scratch);
            } else {
                unlisted = NotLoaded(path, ret);
            }
        } catch (const std::exception& e) {
            unlisted = path + " does not load: " + e.what();
        }
    }
    scratch.cfgfile = path;
    SharedDefs::NoteConfigFiles(scratch, named, unlisted);
}

} // namespace SetupArgs
