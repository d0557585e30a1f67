#pragma once
// Why the loaded image set holds no image of a type a command names, and
// what to write: the section or file key the configuration lacks, spells
// otherwise or leaves empty, the storage list that leaves the CP system
// image out, or, for a type the configuration does not have, the types it
// has (a near one first).
#include <functional>
#include <string>
#include <vector>

#include "SetupArgs/AbsentKey.h"
#include "SharedDefs/ParaArgs.h"
#include "BurnCore/ImageLookups.h"

namespace BurnCore {

// The image types of the sections the tool reads that lookup finds a record
// of, in the order of the sections; the second bootloader's empty
// placeholder is none.
std::vector<std::string> ImageTypes(const std::function<ImgPtr(const std::string&)>& lookup,
                                    const SharedDefs::ParaArgs& args);

// "no image of type "<imgtype>" is configured (<cause>)" and what to write;
// without the parenthesis where the configuration's names say nothing more
// (the load's lines tell why the section made no image, and the hint says
// so). types: ImageTypes of the set looked in.
SetupArgs::AbsentKey UnconfiguredImage(const SharedDefs::ParaArgs& args, const std::string& imgtype,
                                       const std::vector<std::string>& types);

} // namespace BurnCore
