#pragma once
// Copying an extracted file onto a target without ever leaving the target
// half written or destroying it for nothing.
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

// Why a copy of src onto target is refused before anything is written, in
// the order the reasons are looked at.
enum class CopyRefusal { None, TargetIsFolder, SourceMissing, TargetIsSource };
CopyRefusal RefusedCopy(const std::string& src, const std::string& target);

// Refuses (std::runtime_error) a copy that RefusedCopy refuses, then copies
// through a temporary file beside the target, through the output door as a
// write of the load of record for section's body; on any failure the old
// target stays as it was.
void CopyOntoTarget(const std::string& src, const std::string& target, const SharedDefs::ParaArgs& record,
                    const std::string& section);

} // namespace BundleWarden
