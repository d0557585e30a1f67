#pragma once
// The one step every configuration load passes: the command line, "loadpara"
// and its reloads, do_init and do_LoadParaToArg. While the load runs, the
// file outputs hold their lines (Journal::HoldFileOutputs); once it has
// ended, the files of the run are noted (SharedDefs/RunFiles.h) and only
// then do the held lines go out, each output checked against them first. So
// no line of a load, nor of the start-up before the first one, lands in a
// file the load has just named.
//
// The files of the run are those of the production line's record and of the
// installed image set, and those of the record just loaded. A record stands
// for the files it names when its load got through, and otherwise for every
// file its configuration text names (SetupArgs/ConfigNamedFiles.h) in any
// folder the load may resolve it from: a load that stops at a typo has not
// reached the files named after it. Where those names cannot all be listed,
// every file output is refused until the next load. The configuration is
// the file the load says it read, whatever named it: the record's cfgfile,
// or the tool folder's config.ini when that is empty.
#include <functional>
#include <mutex>
#include <string>

#include "Image/ImageInfo.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// What a load gave: the code its entry answers, and whether the configuration
// was loaded onto the record whole.
struct LoadOutcome {
    int code = 0;
    bool loaded = false;
};

// Runs load, which loads the configuration onto args (and builds what its
// entry builds from it), inside the step; answers load's code. load sets
// cfgRead to the configuration file it reads as soon as it has chosen it
// (left empty, the record's cfgfile stands for it). An exception
// of load passes on after the files are noted as for a failed load. With a
// lock, the whole step runs under it, so that the outputs hold their lines
// only while the load runs, not while it waits for the lock.
int PassLoadStep(const SharedDefs::ParaArgs& args, const std::function<LoadOutcome(std::string& cfgRead)>& load,
                 std::mutex* lock = nullptr);

// Notes the files of an image record a host adds to the set between loads
// (AddImgInfo) as inputs of the run, beside those the last step noted, then
// runs install, which puts the set holding it in place. Ordered with the
// steps' own notes: a step ending at once neither misses the record nor
// drops its note, and no log line goes into its files once it is in use.
void NoteAddedImage(const Image::ImageInfo* added, const std::function<void()>& install);

} // namespace BurnCore
