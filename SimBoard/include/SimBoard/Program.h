#pragma once
// The simboard program: options, the pseudo-terminal, the board, and the loop
// that feeds one to the other until SIGTERM or SIGINT (SIGUSR1 resets the
// board to its boot ROM, SIGUSR2 releases a hold). README.md lists the options.
namespace SimBoard {

int ProgramMain(int argc, char** argv);

} // namespace SimBoard
