#include "setup/ParaLoadFront.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <mutex>
#include <set>

#include "front/FailureNote.h"
#include "setup/ImageSet.h"
#include "setup/LoadStep.h"
#include "setup/LinePorts.h"
#include "setup/Startup.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "Image/ImageInfo.h"
#include "Journal/LogFacility.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

namespace {

// Builds the image set of a freshly loaded record off to the side, starting
// from the installed set so that parts a failed build does not reach keep
// their lists. Logs a failure as the host's front end reports it.
struct BuiltImages {
    int rc = 0;
    ImageListsPtr lists;
};

BuiltImages BuildForHandOver(SharedDefs::ParaArgs& args) {
    auto lists = std::make_shared<ImageLists>(*ToolState::Instance().Images());
    BuiltImages out;
    try {
        out.rc = BuildImageLists(args, *lists);
    } catch (const std::exception& e) {
        Log().logError(std::string("loadpara except->InitLoadImgInfo ") + e.what());
        out.rc = SharedDefs::ParameterError;
    }
    if (out.rc != 0) Log().logError(SharedDefs::StrFormat("loadpara error->InitLoadImgInfo %d", out.rc));
    out.lists = std::move(lists);
    return out;
}

// Installs args with its image set; a record whose load and build both
// succeeded is loaded, and only then do the shared flash-layout values
// follow it, and lines whose ports it changes (against the record they ran
// on) are marked to start afresh. A failed record is installed (marked not
// loaded) only when installFailed says so: a failed asynchronous reload
// leaves what busy lines see as it was. Returns the build's code.
int HandOver(const std::shared_ptr<SharedDefs::ParaArgs>& args, int loadRet, bool installFailed) {
    auto& state = ToolState::Instance();
    BuiltImages images;
    if (loadRet == 0) images = BuildForHandOver(*args);
    const bool loaded = loadRet == 0 && images.rc == 0;
    if (!loaded && !installFailed) return loadRet != 0 ? loadRet : images.rc;
    const auto before = state.LoadedArgs();
    if (loaded) state.Config()->ApplyFlashLayout(*args);
    state.Install(std::make_shared<const LoadedRecord>(LoadedRecord{args, loaded}), images.lists);
    if (loaded) state.ProductLine()->MarkLinesMoved(LinesOnOtherPorts(before.get(), *args));
    return loadRet != 0 ? loadRet : images.rc;
}

// The load compares the file with the parse the record already holds; a
// fresh record gets the loaded record's parse, so that the difference test
// tells what changed against the configuration the lines run on (and not
// against a reload that was refused).
void SeedPrevParse(SharedDefs::ParaArgs& args) {
    const auto loaded = ToolState::Instance().Loaded();
    if (loaded && loaded->args && !args.cur_conf_parsed) args.cur_conf_parsed = loaded->args->cur_conf_parsed;
}

int LoadOnto(SharedDefs::ParaArgs& args, std::string& cfgRead) {
    auto config = ToolState::Instance().Config();
    args.cfgfile = config->GetTopCfgFile();
    SeedPrevParse(args);
    const int ret = config->LoadParaToArgs(args, cfgRead);
    // Without a file set, the load reads the default one: the record names the
    // configuration in use, which no output of a command may replace.
    if (args.cfgfile.empty()) args.cfgfile = config->GetTopCfgFile();
    return ret;
}

std::string JoinSet(const std::set<std::int64_t>& s) {
    std::string out = "{";
    for (auto it = s.begin(); it != s.end(); ++it) {
        if (it != s.begin()) out += ", ";
        out += std::to_string(*it);
    }
    return out + "}";
}

LoadOutcome SyncLoad(const std::shared_ptr<SharedDefs::ParaArgs>& args, ProductLineApi& pl, std::string& cfgRead) {
    const int ret = LoadOnto(*args, cfgRead);
    if (ret == 0) Log().log("Load para sync success");
    const int rc = HandOver(args, ret, true);
    // The storage list the load left, without addresses. A refused load has
    // its own cause, said next: the list is then only a detail.
    const std::string list = args->opt_storage_list ? "LoadParaToArgs opt_storage_list " + *args->opt_storage_list
                                                    : std::string("LoadParaToArgs opt_storage_list attr not valid");
    if (rc == 0)
        Log().log(list);
    else
        Log().logDebug(list);
    pl.ResetDldStat();
    return {rc, ret == 0};
}

// Runs with the global lock held.
LoadOutcome LoadLocked(const std::shared_ptr<SharedDefs::ParaArgs>& args, std::string& cfgRead) {
    auto& state = ToolState::Instance();
    try {
        auto pl = state.ProductLine();
        if (pl->GetPLStat() != 1) return SyncLoad(args, *pl, cfgRead);
        if (args->mului_async_load_en == 1) {
            const int ret = LoadParaToArgs_MuluiAsynLoad(args, &cfgRead);
            if (ret == 0) pl->ResetDldStatIdleLines();
            // A reload refused after its load counts as not loaded: its text
            // then stands for its files, a few more kept off than needed.
            return {ret, ret == 0};
        }
        Log().logError("Can not reload para when process is not idle");
        return {SharedDefs::LineBusyError, false};
    } catch (const std::exception& e) {
        Log().logError(std::string("LoadParaToArgs except ") + e.what());
        return {SharedDefs::UnknownExceptError, false};
    }
}

} // namespace

int LoadParaToArgs(const std::shared_ptr<SharedDefs::ParaArgs>& args) {
    return PassLoadStep(*args, [&](std::string& cfgRead) { return LoadLocked(args, cfgRead); },
                        &ToolState::Instance().GlobalLock());
}

int LoadParaToArgs_MuluiAsynLoad(const std::shared_ptr<SharedDefs::ParaArgs>& args, std::string* cfgRead) {
    if (args->mului_async_load_en != 1) {
        Log().logError("Can not load para async , mului_async_load_en not valid");
        return SharedDefs::UnknownExceptError;
    }
    auto& state = ToolState::Instance();
    std::string read;
    const int ret = LoadOnto(*args, cfgRead ? *cfgRead : read);
    if (ret != 0) return ret;

    // A reload whose image build fails is a failed reload: nothing is taken over.
    const auto takeOver = [&](const char* success) {
        const int rc = HandOver(args, 0, false);
        if (rc == 0) Log().log(success);
        return rc;
    };
    if (IsLoadedParaChange(*args) == 0) return takeOver("Load para async success");
    if (ChkConfParaChgForbid(*args) == 0) return takeOver("Load para async success.");
    const auto loaded = state.Loaded();
    Log().logWarn(SharedDefs::StrFormat("Load para async predigest %s", trans(loaded->args->curdigest).c_str()));
    Log().logWarn(SharedDefs::StrFormat("Load para async curdigest %s", trans(args->curdigest).c_str()));
    Log().logError("Load para async not allow when at least one line is busy, digest not equal");
    return SharedDefs::LineBusyError;
}

int IsLoadedParaChange(const SharedDefs::ParaArgs& args) {
    const auto loaded = ToolState::Instance().Loaded();
    if (!loaded) {
        Log().log("Load para object not change, args not exist");
        return 0;
    }
    // A record whose load failed counts as no record yet.
    if (!loaded->args || !loaded->loaded) {
        Log().log("Load para not change,  args not init yet");
        return 0;
    }
    if (args.curdigest == loaded->args->curdigest) {
        Log().log("Load para not change, para digest same to previous");
        Log().logWarn(SharedDefs::StrFormat("Load para not change, curdigest %s",
                                            trans(loaded->args->curdigest).c_str()));
        return 0;
    }
    return 1;
}

int ChkConfParaChgForbid(const SharedDefs::ParaArgs& args) {
    try {
        if (!args.t_conf_diff) {
            Log().log("ChkConfParaChgForbid attr not exist");
            return 1;
        }
        auto& state = ToolState::Instance();
        const auto diff = state.Config()->ConfDiffProc(args);
        if (diff.unmatch != 0) {
            Log().logError("ChkConfParaChgForbid config unmatch");
            return 1;
        }
        const auto busy = state.ProductLine()->GetBusyLineSet();
        std::set<std::int64_t> forbid;
        std::set_intersection(diff.linechg.begin(), diff.linechg.end(), busy.begin(), busy.end(),
                              std::inserter(forbid, forbid.end()));
        if (!forbid.empty()) {
            Log().log(SharedDefs::StrFormat("ChkConfParaChgForbid ForbidSet %s", JoinSet(forbid).c_str()));
            return 1;
        }
        return 0;
    } catch (...) {
        Log().logError("ChkConfParaChgForbid except");
        return 1;
    }
}

int PreLoadConstPara(SharedDefs::CmdArgs& cmdargs) {
    cmdargs.cfgfile = ToolState::Instance().Config()->GetTopCfgFile();
    SharedDefs::TakeFileCause(); // what an earlier command refused is not this one's cause
    const int ret = ToolState::Instance().Config()->PreLoadConstPara(*cmdargs.cfgfile);
    if (ret == 0) {
        Log().log("PreLoad para sync success");
        return 0;
    }
    // A refused value or file closes the command with its cause and what to
    // write, as the load's closing line says them.
    if (const std::optional<NotedCause> cause = TakeNotedCause(ret))
        Log().log(SharedDefs::StrFormat("PreLoad para fail %x (%s); %s", static_cast<unsigned>(ret),
                                        cause->text.c_str(), cause->hint.c_str()));
    else
        Log().log(SharedDefs::StrFormat("PreLoad para fail %x", static_cast<unsigned>(ret)));
    return ret;
}

int SetTopCfgFile(const std::optional<std::string>& cfgfile) {
    return ToolState::Instance().Config()->SetTopCfgFile(cfgfile);
}

int RegenCfgFile(SharedDefs::ParaArgs& args) { return ToolState::Instance().Config()->RegenCfgFile(args); }

int do_LoadParaToArg(SharedDefs::ParaArgs& args) {
    EnsureStarted();
    auto config = ToolState::Instance().Config();
    return PassLoadStep(args, [&](std::string& cfgRead) {
        const int ret = config->LoadParaToArgs(args, cfgRead);
        return LoadOutcome{ret, ret == 0};
    });
}

int do_init(const std::vector<std::string>& argv) {
    EnsureStarted();
    if (!argv.empty()) {
        std::string extra;
        for (const auto& a : argv) extra += (extra.empty() ? "" : " ") + a;
        Log().logError(SharedDefs::StrFormat("flash v%s - Flashing ROM Bootloader Utility: unrecognized arguments: %s",
                                             BurnCoreVersion, extra.c_str()));
        return SharedDefs::ParameterError;
    }
    SharedDefs::ParaArgs args;
    auto config = ToolState::Instance().Config();
    args.cfgfile = config->GetTopCfgFile();
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    return PassLoadStep(args, [&](std::string& cfgRead) {
        const bool loaded = config->LoadParaToArgs(args, cfgRead) == 0;
        if (loaded) config->ApplyFlashLayout(args);
        try {
            return LoadOutcome{InitLoadImgInfo(args), loaded};
        } catch (const std::exception& e) {
            Log().logError(std::string("do_init except->InitLoadImgInfo ") + e.what());
            return LoadOutcome{SharedDefs::ParameterError, loaded};
        }
    });
}

} // namespace BurnCore
