#pragma once
// The records of [security] and of the five image sections [agentboot],
// [bootloader], [bootld2], [system] and [cp_system]. Paths are absolute or
// empty once a load has written them; no value means no load wrote them yet.
#include <cstdint>
#include <optional>
#include <string>

namespace SetupArgs {

class TSecurity {
public:
    std::optional<int64_t> ghash;       // header hash type switch
    std::optional<int64_t> gpppkg;      // boot patch package in the bootloader header
    // 1: keys come from union key files; no value after a malformed read.
    std::optional<int64_t> use_key_union = 0;
    std::optional<std::string> keyfile, keyfilebl;
    std::optional<std::string> privkeyfile, pubkeyfile, privkeyfilebl, pubkeyfilebl;
    std::string curve_type = "curve_256";
    int64_t extern_sec_head_used = 0;
};

class TAgimg {
public:
    std::optional<std::string> ag;      // agent image file
    bool ag_from_tool_folder = false;   // ag resolved against the tool folder, not the configuration's
    std::optional<int64_t> agskip;
    std::optional<std::string> aghead;  // agent header file
};

class TBlimg {
public:
    std::optional<std::string> bl_sign_rawhd;
    std::optional<std::string> blhead;
    std::optional<std::string> bl;
    std::optional<int64_t> blskip;
    std::optional<int64_t> burnaddr;    // no value until the first load
};

class TBl2img {
public:
    // Empties the paths, clears the skip flag to no value and the head-address
    // check to 0; burnaddr stays.
    void reset();

    std::optional<std::string> blhead;
    std::optional<std::string> bl;
    std::optional<int64_t> blskip;
    int64_t headaddr_check_flag = 0;
    std::optional<int64_t> burnaddr;
};

class TSysimg {
public:
    std::optional<std::string> sys_sign_rawhd;
    std::optional<std::string> syshead;
    std::optional<std::string> sys;
    std::optional<int64_t> sysskip;
    std::optional<int64_t> burnaddr;
};

class TCPSysimg {
public:
    std::optional<std::string> cp_syshead; // never configured
    std::optional<std::string> cp_sys;
    std::optional<int64_t> cp_sysskip;
    std::optional<int64_t> burnaddr;
};

} // namespace SetupArgs
