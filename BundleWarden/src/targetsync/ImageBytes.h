#pragma once
// Whether a file holds a package image's bytes: within the image's size
// limit and of its recorded SHA-256. The target checks ask it of a target in
// place, the copies of the new content before it replaces a target.
#include <string>

#include "BundleWarden/PkgRecords.h"

namespace BundleWarden {

// 0, ImageSizeErr (over the limit), FileNotExistErr (not a regular file
// that opens) or InvalidBodyKeyHashError, after op's lines naming shown.
// A FIFO is never waited on; a read error throws std::runtime_error.
int CheckImageBytes(const char* op, const CPkgImageItem& item, const std::string& path, const std::string& shown);

} // namespace BundleWarden
