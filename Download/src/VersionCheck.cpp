// Tells from the version answer which program answers: the boot ROM or the
// bl1ro loader, by the first eight bytes against configured numbers.
#include <algorithm>

#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/ProtocolInfo.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace Download {

namespace {
// Only this many leading bytes of the version answer are compared or shown.
constexpr std::size_t kVerBytes = 8;

// With no version this gives an empty text. An answer shorter than eight bytes is shown whole.
std::string VersionText(const ProtocolInfo& info) {
    if (!info.Version) return "";
    const std::span<const std::uint8_t> v(*info.Version);
    return trans(v.first(std::min(kVerBytes, v.size())));
}
} // namespace

// The configured number is laid out as eight little-endian bytes and compared with the answer's
// first eight. For example, 0x8877665544332211 becomes 11 22 33 44 55 66 77 88. An answer shorter
// than eight bytes never matches, and a match returns 0.
int DLDManage::CompVerSingle(const ProtocolInfo& info, std::uint64_t version, bool bl1ro) {
    auto& log = Log();
    if (!info.Version) {
        log.log("Rom version get empty");
        return SharedDefs::RomVerNotMatchErr;
    }
    SharedDefs::Bytes want;
    SharedDefs::PutLe64(want, version);
    const SharedDefs::Bytes& got = *info.Version;
    if (got.size() < kVerBytes || !std::equal(want.begin(), want.end(), got.begin())) {
        if (bl1ro)
            log.logError(StrFormat("Bl1Ro ver %s, chk not match", VersionText(info).c_str()));
        else
            log.logError("Rom ver Int, chk not match");
        return SharedDefs::RomVerNotMatchErr;
    }
    log.log(StrFormat(bl1ro ? "CompBl1RoVerIntSingle %s suc" : "CompRomVerIntSingle %s suc",
                      VersionText(info).c_str()));
    return 0;
}

// The first matching entry wins, and each entry that fails logs its own mismatch. When nothing
// matches, including an empty list, the result is 1 rather than RomVerNotMatchErr.
int DLDManage::CompVerList(const ProtocolInfo& info, const std::vector<std::uint64_t>& list, bool bl1ro) {
    for (std::uint64_t v : list)
        if (CompVerSingle(info, v, bl1ro) == 0) return 0;
    return 1;
}

int DLDManage::CompRomVerIntSingle(const ProtocolInfo& info, std::uint64_t romVersionIntSingle) {
    return CompVerSingle(info, romVersionIntSingle, false);
}

int DLDManage::CompBl1RoVerIntSingle(const ProtocolInfo& info, std::uint64_t bl1roVersionInt) {
    return CompVerSingle(info, bl1roVersionInt, true);
}

int DLDManage::CompRomVerApLst(const ProtocolInfo& info) { return CompVerList(info, rom_version_int_append_list, false); }

int DLDManage::CompBl1RomVerApLst(const ProtocolInfo& info) {
    return CompVerList(info, bl1ro_version_int_append_list, true);
}

// The order is: skip, ROM number, ROM list, bl1ro number, bl1ro list. Every outcome, including the
// final mismatch, reports exactly one peer kind through SetConnPeerInstType.
int DLDManage::CompRomVerOrApLst(const ProtocolInfo& info) {
    const std::string ver = VersionText(info);
    auto accept = [&](const char* line, int kind) {
        Log().log(StrFormat(line, ver.c_str()));
        SetConnPeerInstType(kind);
        return 0;
    };
    // Only the ROM settings decide the skip, so a configured bl1ro number alone still skips the
    // check and reports an unknown peer.
    if (rom_version_int == 0 && rom_version_int_append_list.empty())
        return accept("RVer %s, chk skip", SharedDefs::ConnPeerInstUnknown);
    if (rom_version_int != 0 && CompRomVerIntSingle(info, rom_version_int) == 0)
        return accept("RVer %s, chk suc, compare with version", SharedDefs::ConnPeerInstBrom);
    if (!rom_version_int_append_list.empty() && CompRomVerApLst(info) == 0)
        return accept("RVer %s, chk suc, compare with append list", SharedDefs::ConnPeerInstBrom);
    // A match with the bl1ro number records the bl1ro peer, as the list does.
    if (bl1ro_version_int != 0 && CompBl1RoVerIntSingle(info, bl1ro_version_int) == 0)
        return accept("RVer %s, chk suc, compare with bl1 rom version", SharedDefs::ConnPeerInstBl1ro);
    if (!bl1ro_version_int_append_list.empty() && CompBl1RomVerApLst(info) == 0)
        return accept("RVer %s, chk suc, compare with bl1ro append list", SharedDefs::ConnPeerInstBl1ro);
    Log().logError(StrFormat("Rom ver %s, chk not match", ver.c_str()));
    SetConnPeerInstType(SharedDefs::ConnPeerInstUnknown);
    return SharedDefs::RomVerNotMatchErr;
}

} // namespace Download
