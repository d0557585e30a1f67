#include "OtpAccess/EFuseImageFile.h"

#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"

namespace OtpAccess {

namespace {

// Whether the failed read met no regular file at the path, as against one
// that is there but cannot be opened or read.
bool NoRegularFile(const SharedDefs::InputFileError& e, const std::string& path) {
    switch (e.fault()) {
    case SharedDefs::InputFault::NotRegular:
        return true;
    case SharedDefs::InputFault::Open: {
        const auto st = SharedDefs::StatOf(path);
        return !st || !S_ISREG(st->st_mode);
    }
    default:
        return false;
    }
}

} // namespace

bool EFuseImageFile::Longer() const { return bytes && bytes->size() > EFuseReadRspCellLen; }

EFuseImageFile ReadEFuseImageFile(const std::string& path) {
    try {
        return {false, SharedDefs::ReadInputHead(path, EFuseReadRspCellLen + 1), ""};
    } catch (const SharedDefs::InputFileError& e) {
        return {NoRegularFile(e, path), std::nullopt, SharedDefs::InputProblem(path)};
    }
}

} // namespace OtpAccess
