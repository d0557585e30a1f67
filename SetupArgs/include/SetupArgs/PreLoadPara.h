#pragma once
// The flash layout pre-load of the host command "preldpara": reads only the
// AP flash size, CP flash size and CP flash base of [storage_cfg] and makes
// the shared flash-layout values follow them, without loading anything else.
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
// "config.ini" in the tool folder is read and becomes the top configuration
// file. Returns 0 with the three values in out and the shared values updated
// (a debug line per changed value), or FileNotExistErr for a missing or
// unreadable file, or the code of SetTopCfgFile, or ParameterError for
// values the load refuses too: one that is no hexadecimal number or wider
// than 32 bits, or windows the load's window check refuses (an AP window
// under 1 MB, a window past 4 GiB, windows that share an address); the
// refusal is logged and noted for the command's closing line
// (SharedDefs/ConfigRefusal.h). On failure nothing changes.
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
