// The "BurnCore" program: the command line of the main component.
#include "BurnCore/CmdLine.h"

int main(int argc, char* argv[]) { return BurnCore::_main(argc, argv); }
