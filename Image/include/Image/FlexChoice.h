#pragma once
// The choice record of a flex section whose body file is chosen by chip id:
// an ordered list of (chip id text, file path) and the common size that every
// choice file must have. The image-list set-up fills one from the configured
// flex section and hands it to ImageInfo::InitFlxInfoByChoice.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Image {

// (chip id text exactly as configured, path of the choice file), in
// configuration order.
using FlxChoiceList = std::vector<std::pair<std::string, std::string>>;

namespace detail {
void LogChoiceSyncInvalid();

template <class T> std::int64_t PlainInt(const T& v) { return static_cast<std::int64_t>(v); }
template <class T> std::int64_t PlainInt(const std::optional<T>& v) {
    return v ? static_cast<std::int64_t>(*v) : 0;
}
template <class T> std::string PlainText(const T& v) { return std::string(v); }
template <class T> std::string PlainText(const std::optional<T>& v) { return v ? std::string(*v) : std::string(); }
} // namespace detail

class ChoiceFlxFileInfo {
public:
    std::int64_t choose_path_by_chipid = 0;
    std::string imgtype;
    FlxChoiceList flx_choice_item_list;
    std::string bindtype;
    std::uint32_t burnaddr = 0;
    std::string opt_storage_type_str;
    std::int64_t flxchoc_allow_getattr_dbg = 0;
    std::uint64_t choice_universal_data_size = 0;

    // Copies the fields from a configured flex section record (TFleximg):
    // choose_path_by_chipid, flexname as imgtype, the choice list, bindtype,
    // burnaddr, opt_storage_type_str (empty where the record has none),
    // flxchoc_allow_getattr_dbg and choice_universal_data_size. A record with
    // choose_path_by_chipid 0 is logged and still copied; InitFlxInfoByChoice
    // refuses it later.
    template <class Flex> void SyncInfoFrFlexFile(const Flex& flexfile) {
        if (detail::PlainInt(flexfile.choose_path_by_chipid) == 0) detail::LogChoiceSyncInvalid();
        choose_path_by_chipid = detail::PlainInt(flexfile.choose_path_by_chipid);
        imgtype = detail::PlainText(flexfile.flexname);
        flx_choice_item_list.clear();
        for (const auto& [chipid, path] : flexfile.flx_choice_item_list)
            flx_choice_item_list.emplace_back(std::string(chipid), std::string(path));
        bindtype = detail::PlainText(flexfile.bindtype);
        burnaddr = static_cast<std::uint32_t>(detail::PlainInt(flexfile.burnaddr));
        if constexpr (requires { flexfile.opt_storage_type_str; })
            opt_storage_type_str = detail::PlainText(flexfile.opt_storage_type_str);
        else
            opt_storage_type_str.clear();
        flxchoc_allow_getattr_dbg = detail::PlainInt(flexfile.flxchoc_allow_getattr_dbg);
        choice_universal_data_size =
            static_cast<std::uint64_t>(detail::PlainInt(flexfile.choice_universal_data_size));
    }
};

} // namespace Image
