#pragma once
// The read of an eFuse image file (burn and dump), through the reader of
// outside files (SharedDefs/InputFile.h), so that a FIFO or device put in
// its place never stalls it. An image has a fixed size: one byte past it is
// enough to tell a file with trailing bytes, so a large file is never read
// whole.
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"

namespace OtpAccess {

struct EFuseImageFile {
    bool missing = false;                 // no regular file at the path
    std::optional<SharedDefs::Bytes> bytes; // none when it cannot be read
    std::string problem;                    // then why: "does not exist", "is a FIFO", ...
    // The file holds bytes past one image (only the first one is kept).
    bool Longer() const;
};

// At most EFuseReadRspCellLen + 1 bytes from the front of the file.
EFuseImageFile ReadEFuseImageFile(const std::string& path);

} // namespace OtpAccess
