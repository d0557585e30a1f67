#pragma once
// The fields of the run parameters that the key operations read. The caller
// copies them from its parameter record; key file paths are used unchanged.
#include <optional>
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace CurveKeys {

struct KeyArgs {
    std::string curve_type = "curve_256";
    int use_key_union = 0;            // 1: each key is one union key file
    std::string keyfile;              // application key ("appkey")
    std::string privkeyfile;
    std::string pubkeyfile;
    std::string keyfilebl;            // bootloader key ("blkey")
    std::string privkeyfilebl;
    std::string pubkeyfilebl;
    std::optional<std::string> input; // genkeycsrc --input
    std::string output = "VerifyKeyFile.c"; // genkeycsrc --output
    std::string cfgfile;              // the configuration in use: never an output
};

// The key fields of the parameter record.
KeyArgs KeyArgsFrom(const SharedDefs::ParaArgs& args);

} // namespace CurveKeys
