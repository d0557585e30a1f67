#pragma once
// The command line of the "BurnCore" program: six global options and twelve
// subcommands. The offline tools (port listing, key generation, image header
// generation, key export as C source, eFuse image generation) run from here;
// the single-board subcommands run as the host commands of the same names on
// the line of --lineid, with cli_flag 1 and, only when --port is given, that
// port in place of the line's configured one.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

inline constexpr const char* DEFAULT_PORT = "COM1";
// A text: the baud rate option converts its default like a given value.
inline constexpr const char* DEFAULT_BAUD = "115200";

// What parsing made of the command line.
struct CliParse {
    SharedDefs::ParaArgs args;     // options and subcommand arguments
    std::string operation;         // the subcommand, empty when none
    // The baud rate --baud gave, when it was given: the configuration load
    // replaces it with [config] baud, and the run says so when they differ.
    std::optional<std::int64_t> cliBaud;
    // Set when parsing ends the run: 0 after help, 2 after a usage error,
    // 1 without a subcommand (help printed). The texts are printed already.
    std::optional<int> exitStatus;
};

// argv[0] is the program name.
CliParse ParseCommandLine(int argc, const char* const argv[]);

// Ends a command-line run with a process exit status (help, usage error, no
// subcommand); _main turns it into that status.
struct CliExit {
    int status;
};

// Parses, sets up (the component's start-up, top configuration file, logging
// formats, configuration load with the image set) and runs the subcommand; a device subcommand and
// pkg2img run with SIGINT, SIGTERM and SIGHUP as the operator's break
// (UserBreak.h), so that their children end with them. Returns the
// subcommand's result code, or the code of the first set-up step that
// failed. Throws CliExit when parsing ends the run.
int main(int argc, const char* const argv[]);

// The program: runs main and gives the exit status:
// 0 on success and after help, 1 when a result code was not 0 (or no
// subcommand was given), 128 plus the signal's number when a SIGTERM or
// SIGHUP stopped the command (143, 129), 2 after a usage error or a
// FatalError (logged at critical level). Nothing thrown leaves it.
int _main(int argc, const char* const argv[]);

} // namespace BurnCore
