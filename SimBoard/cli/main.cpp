/*
 * Program entry: hands the command line to SimBoard::ProgramMain and exits with whatever status it
 * returns.
 */
#include "SimBoard/Program.h"

int main(int argc, char** argv) { return SimBoard::ProgramMain(argc, argv); }
