#include "setup/LoadStep.h"

#include <mutex>
#include <string>
#include <vector>

#include "setup/ImageSet.h"
#include "setup/ToolState.h"
#include "Journal/LogFacility.h"
#include "SetupArgs/ConfigNamedFiles.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

namespace {

// Steps may run on several host threads at once: the outputs hold their
// lines until the last of them has noted its files. Under it only the
// outputs' own locks are taken, to write what they held.
std::mutex gHoldMu;
int gHolding = 0; // under gHoldMu

struct HeldWhileLoading {
    HeldWhileLoading() {
        std::lock_guard lk(gHoldMu);
        if (gHolding++ == 0) Journal::HoldFileOutputs();
    }
    ~HeldWhileLoading() {
        std::lock_guard lk(gHoldMu);
        if (--gHolding == 0) Journal::ReleaseFileOutputs();
    }
    HeldWhileLoading(const HeldWhileLoading&) = delete;
    HeldWhileLoading& operator=(const HeldWhileLoading&) = delete;
};

// Orders the notes of steps that end at once, so that the last note reads the
// record and image set installed last. Held for the note alone (which may
// read a configuration text); under it only the run files' own lock is taken.
std::mutex gNoteMu;

using SharedDefs::InputRole;
using SharedDefs::RunInput;

void AddImagePaths(const ImageLists& lists, std::vector<RunInput>& to) {
    for (RunInput& input : ImageRunInputs(lists)) to.push_back(std::move(input));
}

// The files record stands for, beyond the names SharedDefs::NoteConfigFiles
// takes from the record it is given; cfgRead is the configuration file its
// load read, "" when the load did not say, and topCfgFile the top
// configuration file it resolved its values against. listings gets what the
// load found of the file's names: whether it got through, or why a failed
// load's names are not all listed.
void AddStoodFor(const SharedDefs::ParaArgs& record, bool loaded, const std::string& cfgRead,
                 const std::string& topCfgFile, std::vector<RunInput>& to,
                 std::vector<SharedDefs::ConfigListing>& listings) {
    for (RunInput& input : SetupArgs::RecordNamedFiles(record))
        if (input.role != InputRole::ConfigurationInUse) to.push_back(std::move(input));
    // The record need not name the file its load read: an empty cfgfile
    // loads the tool folder's config.ini.
    const std::string& cfgfile = cfgRead.empty() ? record.cfgfile : cfgRead;
    to.push_back({cfgfile, InputRole::ConfigurationInUse});
    if (loaded) {
        listings.push_back({cfgfile, true, ""});
        return;
    }
    // A stopped load is no failed one: the run ends, and its text is not
    // read again to list its names. Until a load of it lists them, no file
    // output is checked clear of them.
    if (SharedDefs::UserBreakTaken()) {
        listings.push_back({cfgfile, false, "its load was stopped before they were listed"});
        return;
    }
    SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(cfgfile, topCfgFile);
    // A failed load tells no roles: no write is let onto these.
    for (std::string& path : named.files) to.push_back(std::move(path));
    listings.push_back({cfgfile, false, std::move(named.unlisted)});
}

void NoteRunFiles(const SharedDefs::ParaArgs& args, bool loaded, const std::string& cfgRead) {
    auto& state = ToolState::Instance();
    std::vector<RunInput> more;
    std::vector<SharedDefs::ConfigListing> listings;
    AddStoodFor(args, loaded, cfgRead, state.Config()->GetTopCfgFile(), more, listings);
    std::lock_guard lk(gNoteMu);
    AddImagePaths(*state.Images(), more);
    const auto installed = state.Loaded();
    if (!installed || !installed->args || installed->args.get() == &args) {
        SharedDefs::NoteConfigFiles(args, more, listings);
        return;
    }
    // The production line's record stays the configuration in use; the one
    // just loaded (the host's own, or a reload not taken over) adds its files
    // as inputs.
    more.push_back({args.cfgfile, InputRole::ConfigurationInUse});
    more.push_back({args.prmgrcfg_path, InputRole::ProductFile});
    more.push_back({args.xmlfile, InputRole::EfuseXml});
    more.push_back({args.xsdfile, InputRole::EfuseSchema});
    for (RunInput& input : SharedDefs::ConfigInputs(args)) more.push_back(std::move(input));
    // The production line's record is loaded from the top configuration file
    // of its time, the file it names.
    const std::string& lineCfg = installed->args->cfgfile;
    AddStoodFor(*installed->args, installed->loaded, lineCfg, lineCfg, more, listings);
    SharedDefs::NoteConfigFiles(*installed->args, more, listings);
}

} // namespace

int PassLoadStep(const SharedDefs::ParaArgs& args, const std::function<LoadOutcome(std::string& cfgRead)>& load,
                 std::mutex* lock) {
    // A load a host calls outside a command is a command of its own: a stop
    // from before it does not end it.
    SharedDefs::BreakScope command;
    // A failed load's names are listed from the text its load has parsed.
    SetupArgs::KeepRefusedReads keep;
    std::unique_lock<std::mutex> locked;
    if (lock) locked = std::unique_lock<std::mutex>(*lock);
    HeldWhileLoading held;
    LoadOutcome outcome;
    std::string cfgRead;
    try {
        outcome = load(cfgRead);
    } catch (...) {
        NoteRunFiles(args, false, cfgRead);
        throw;
    }
    NoteRunFiles(args, outcome.loaded, cfgRead);
    return outcome.code;
}

void NoteAddedImage(const Image::ImageInfo* added, const std::function<void()>& install) {
    std::lock_guard lk(gNoteMu);
    if (added) SharedDefs::NoteMoreConfigInputs(added->RunInputs());
    install();
}

} // namespace BurnCore
