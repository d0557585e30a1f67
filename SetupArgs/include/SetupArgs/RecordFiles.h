#pragma once
// The files a loaded record names beyond SharedDefs::ConfigInputs (its flex
// bodies and chip-id choice files, its package flex bodies, the
// configuration it was loaded from), with their roles, and the claim of a
// write a load makes itself, checked against the record being loaded.
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

std::vector<SharedDefs::RunInput> RecordNamedFiles(const SharedDefs::ParaArgs& record);

// The claim of a load's own write (digest, rewrite, backup, package copy,
// sync record, the extractor's files) at path: checked against record and
// every file it names. entry is the section a package copy is for. record
// must outlive the claim.
SharedDefs::OutputClaim LoadWrite(const std::string& path, SharedDefs::OutputRole role,
                                  const SharedDefs::ParaArgs& record, const std::string& entry = "");

} // namespace SetupArgs
