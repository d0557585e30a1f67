#pragma once
// The flash layout pre-load of the host command "preldpara": makes the
// shared flash-layout values follow the AP flash size, CP flash size and CP
// flash base a load of the top configuration file would publish, without
// loading it onto any record.
#include <cstdint>
#include <optional>
#include <string>

namespace SetupArgs {

class TPreLoadPara {
public:
    int64_t ap_flash_size = 0x400000;
    int64_t cp_flash_size = 0x100000;
    int64_t cp_flash_base_addr = 0x8800000;
};

// cfgfile names the file to read; with no value or "" the default
// "config.ini" in the tool folder is read, and becomes the top configuration
// file once it is accepted. The file is read by the load's own reading and
// checks (the product frames, every section, the whole storage layout), so
// the windows are those the load takes: from the storage list and
// [storage_cfg], or from the selected product where the load takes the
// layout from it, with the CP flash only where the storage list has it. A
// file the load accepts is accepted here; one it refuses is refused with
// the load's code and words (the refusal logged and noted for the command's
// closing line, SharedDefs/ConfigRefusal.h): FileNotExistErr for a missing
// file, FileCheckErr for one that does not parse, ParameterError for a
// refused value. Returns 0 with the three values in out and
// the shared values updated (a debug line per changed value); on failure
// nothing changes, the top configuration file included.
int PreLoadConstPara(const std::optional<std::string>& cfgfile, TPreLoadPara& out);

// The same on a record: reads args.cfgfile when the record has that field
// (a text or an optional text) and writes args.ap_flash_size,
// args.cp_flash_size and args.cp_flash_base_addr on success.
template <class Record>
int PreLoadConstPara(Record& args) {
    std::optional<std::string> cfgfile;
    if constexpr (requires { args.cfgfile; }) cfgfile = args.cfgfile;
    TPreLoadPara values;
    const int ret = PreLoadConstPara(cfgfile, values);
    if (ret == 0) {
        args.ap_flash_size = values.ap_flash_size;
        args.cp_flash_size = values.cp_flash_size;
        args.cp_flash_base_addr = values.cp_flash_base_addr;
    }
    return ret;
}

} // namespace SetupArgs
