#pragma once
// The shared byte helpers under the names the header records use: the byte
// string type, the little-endian readers and the hex rendering for logs.
#include "SharedDefs/Bytes.h"

namespace Image {

using SharedDefs::Bytes;
using SharedDefs::getint32;
using SharedDefs::getint64;
using SharedDefs::trans;

} // namespace Image
