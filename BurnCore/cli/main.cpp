// The "BurnCore" program: the command line of the main component.
#include <csignal>

#include "BurnCore/CmdLine.h"

int main(int argc, char* argv[]) {
    // A write past the file-size limit fails with EFBIG, reported and cleaned
    // up like a full disk, instead of ending the program. The library leaves
    // a host's signal handling alone; the program owns its own.
    std::signal(SIGXFSZ, SIG_IGN);
    return BurnCore::_main(argc, argv);
}
