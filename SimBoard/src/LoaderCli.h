#pragma once
// The simboard program's options for the loader session.
#include <string>

#include <CLI/CLI.hpp>

#include "SimBoard/LoaderSession.h"

namespace SimBoard {

struct LoaderCliText {
    std::string ap, cp;                    // BASE:SIZE
    std::string uuid, chipId, fbVersion;   // hex; "-" for none
    bool secure = false;
};

void AddLoaderOptions(CLI::App& app, LoaderCliText& text);

// Throws std::invalid_argument naming the option that is wrong. `hex` reads
// the byte options.
LoaderOptions LoaderOptionsFrom(const LoaderCliText& text, Bytes (*hex)(const std::string&));

} // namespace SimBoard
