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
// formats, configuration load with the image set) and runs the subcommand.
// Returns the subcommand's result code, or the code of the first set-up step
// that failed; DownloadBreakError when a stop came before the subcommand
// began. Throws CliExit when parsing ends the run.
int main(int argc, const char* const argv[]);

// The program: before anything else it takes SIGINT, SIGTERM and SIGHUP as
// the operator's break (UserBreak.h), for the whole run, so that a stop ends
// it with its closing line and children end with it; then runs main and
// gives the exit status: 0 on success and after help, 1 when a result code
// was not 0 (or no subcommand was given), 2 after a usage error or a
// FatalError (logged at critical level). A stop that reached the run gives
// its own status: 1 for Ctrl+C, 128 plus the signal's number for SIGTERM and
// SIGHUP (143, 129); when the command had failed before it (its closing line
// keeps that failure) or had succeeded, a last line says the stop came
// after. Nothing thrown leaves it.
int _main(int argc, const char* const argv[]);

} // namespace BurnCore
