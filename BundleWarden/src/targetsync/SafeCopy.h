#pragma once
// Copying an extracted file onto a target without ever leaving the target
// half written or destroying it for nothing.
#include <string>

namespace BundleWarden {

// Refuses (std::runtime_error) a target that is a folder or the source file
// itself, then copies through a temporary file beside the target; on any
// failure the old target stays as it was.
void CopyOntoTarget(const std::string& src, const std::string& target);

} // namespace BundleWarden
