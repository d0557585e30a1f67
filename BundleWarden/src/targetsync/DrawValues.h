#pragma once
// The values of a draw-mode package's entries that the target check tests
// (addresses agreeing with the configuration, package flex bind types and
// storages), shared by the check and by the copy, which
// tests them before anything is copied: a run that the check would refuse
// for them leaves every target as it was.
#include <cstdint>
#include <optional>

#include "BundleWarden/CBundleWarden.h"
#include "SetupArgs/FlexRecords.h"

namespace BundleWarden {

// A main image's package address against its configured burnaddr: 0 when
// they agree, when no burnaddr is configured or when the difference is
// tolerated (warned); ParameterError after "PkgChkTgtBinsDrMd not match lna".
int DrMdMainAddrChk(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const CPkgImageItem& item,
                    std::optional<int64_t> burnaddr, const char* short_name);

// A loaded package flex item against the configured entry it pairs with:
// bind type, storage type and address (a tolerated address difference is
// logged). false after the lines of what disagrees.
bool DrMdFlexValuesOk(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const CPkgImageItem& item,
                      const SetupArgs::TPkgFlximg& entry, int64_t idx);

// Every value above for the whole package, before the draw-mode copy: 0, or
// the check's result code after its lines and "<op> refused before any copy".
int DrMdValuesBeforeCopy(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const char* op);

} // namespace BundleWarden
