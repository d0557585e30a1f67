/*
 * Decides whether copying an extracted file onto a target must be refused, and otherwise copies it
 * through the output door as a write recorded for the section. CopyOntoTarget asks RefusedCopy
 * first and throws for each refusal before anything is written.
 */
#include "SafeCopy.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/SameFile.h"
#include "records/FileFacts.h"

namespace fs = std::filesystem;

namespace BundleWarden {

CopyRefusal RefusedCopy(const std::string& src, const std::string& target) {
    std::error_code ec;
    // symlink_status means a link to a folder does not count as a folder here.
    if (PathExists(target) && fs::is_directory(fs::symlink_status(target, ec))) return CopyRefusal::TargetIsFolder;
    if (!PathExists(src)) return CopyRefusal::SourceMissing;
    if (SharedDefs::SameFile(src, target)) return CopyRefusal::TargetIsSource;
    return CopyRefusal::None;
}

void CopyOntoTarget(const std::string& src, const std::string& target, const SharedDefs::ParaArgs& record,
                    const std::string& section) {
    switch (RefusedCopy(src, target)) {
    case CopyRefusal::None:
        break;
    case CopyRefusal::TargetIsFolder:
        throw std::runtime_error("target " + target + " is a folder");
    case CopyRefusal::SourceMissing:
        throw std::runtime_error("source " + src + " does not exist");
    case CopyRefusal::TargetIsSource:
        throw std::runtime_error("target " + target + " is the source itself");
    }
    SharedDefs::CopyOutput(SetupArgs::LoadWrite(target, SharedDefs::OutputRole::PackageCopy, record, section), src);
}

} // namespace BundleWarden
