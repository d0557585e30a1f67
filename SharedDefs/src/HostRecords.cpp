/*
 * Keeps the download size reported for each image type, together with a running total of all the
 * sizes reported.
 */
#include "SharedDefs/HostRecords.h"

namespace SharedDefs {

void DldInfoClass::reset() {
    total_dld_size = 0;
    dld_size_dict = {};
}

void DldInfoClass::UpdImgDldSize(const std::string& imgtype, std::int64_t size) {
    // The map keeps only the last size reported for a type, but the total adds every report,
    // including repeats of the same type.
    dld_size_dict[imgtype] = size;
    total_dld_size += size;
}

std::int64_t DldInfoClass::GetImgDldSizeSelected(const std::vector<std::string>& selected_imgtype_list) const {
    std::int64_t sum = 0;
    for (const auto& imgtype : selected_imgtype_list) {
        auto it = dld_size_dict.find(imgtype);
        // Types with no reported size add nothing to the sum.
        if (it != dld_size_dict.end()) sum += it->second;
    }
    return sum;
}

} // namespace SharedDefs
