#pragma once
#include <string>

#include "SharedDefs/Bytes.h"

namespace ProductDeck {

using Digest = SharedDefs::Bytes;

// Raw 32-byte SHA-256 of the whole file, or empty when the path does not
// exist or cannot be read (a folder included). Throws only
// SharedDefs::UserBreak, at a stop.
Digest GetCmnFileCfgDigest(const std::string& cfgfile);

} // namespace ProductDeck
