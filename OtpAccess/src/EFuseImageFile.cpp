#include "OtpAccess/EFuseImageFile.h"

#include <filesystem>
#include <fstream>

#include "OtpAccess/LPCEFuseRWCell.h"

namespace OtpAccess {

bool EFuseImageFile::Longer() const { return bytes && bytes->size() > EFuseReadRspCellLen; }

EFuseImageFile ReadEFuseImageFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {true, std::nullopt};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {false, std::nullopt};
    SharedDefs::Bytes data(EFuseReadRspCellLen + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (in.bad()) return {false, std::nullopt};
    data.resize(static_cast<std::size_t>(in.gcount()));
    return {false, std::move(data)};
}

} // namespace OtpAccess
