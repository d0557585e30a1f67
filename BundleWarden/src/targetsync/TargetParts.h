#pragma once
// Small pieces the per-mode copies and checks share: the configured package
// flex entries, their targets and the tag that names one in a result text.
#include <stdexcept>
#include <string>

#include "BundleWarden/PkgRecords.h"
#include "PathForms.h"
#include "SetupArgs/FlexRecords.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/StrFormat.h"

namespace BundleWarden {

inline const SharedDefs::PkgFlxList& CfgPkgFlxList(const SharedDefs::ParaArgs& args) {
    static const SharedDefs::PkgFlxList none;
    return args.pkgflx_list ? *args.pkgflx_list : none;
}

inline int64_t CfgPkgFlxLen(const SharedDefs::ParaArgs& args) {
    return static_cast<int64_t>(CfgPkgFlxList(args).size());
}

inline const SetupArgs::TPkgFlximg& CfgPkgFlx(const SharedDefs::ParaArgs& args, int64_t idx) {
    const auto& entry = CfgPkgFlxList(args).at(static_cast<std::size_t>(idx));
    if (!entry) throw std::invalid_argument(SharedDefs::StrFormat("pkgflx entry %lld is empty", (long long)idx));
    return *entry;
}

// The configured file of a package flex entry; one without a file cannot be
// a target.
inline const std::string& CfgPkgFlxPath(const SetupArgs::TPkgFlximg& entry) {
    if (!entry.filepath) throw std::invalid_argument("pkgflx entry " + entry.flexname + " names no file");
    return *entry.filepath;
}

// The setting that names the file of a package flex entry.
inline std::string PkgFlxKey(const SetupArgs::TPkgFlximg& entry) { return entry.flexname + "[filepath]"; }

// A main image the configuration burns that the package does not hold
// ("BL", "BL2", "AP", "CP"): the check's refusal, named for the command's
// closing line with what to write. Returns FileCheckErr.
int RefuseImageNotInPackage(const SharedDefs::ParaArgs& args, const std::string& type);

// "[idx]name " with the target's base name less its extension.
inline std::string IndexedStemTag(int64_t idx, const std::string& target) {
    return SharedDefs::StrFormat("[%lld]%s ", static_cast<long long>(idx), StemOf(PathBaseName(target)).c_str());
}

// "%x" of an unbounded signed integer: -1 gives "-1".
inline std::string HexOf(int64_t v) {
    const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    return (v < 0 ? "-" : "") + SharedDefs::StrFormat("%llx", mag);
}

// The address that the package records for an image; an image without one
// cannot be placed.
inline int64_t ItemAddr(const CPkgImageItem& item) {
    if (!item.GetAddr()) throw std::invalid_argument("package image " + item.GetFileName() + " has no address");
    return *item.GetAddr();
}

} // namespace BundleWarden
