// A small host program (test tooling) that keeps the logging the tool's
// "logging.conf" sets up, as a host that logs through the tool does:
//
//   loghost [--tooldir DIR] CFG CMD...
//
// sets the tool folder DIR (SetToolDir) when given, calls setcfgfile CFG and
// loadpara through do_main, then each CMD on line 0: "burnag",
// "burnone:<image type>", "memwrite:<hex address>:<data file>", or
// "reload:<configuration>" (setcfgfile and loadpara again).
// Prints "<cmd> ret=0x..." for each call; exit status 0 when all answered 0.
#include <cstdio>
#include <string>

#include "BurnCore/DoMain.h"
#include "Journal/Paths.h"
#include "SharedDefs/ParaArgs.h"

namespace {

int Call(const std::string& cmd, SharedDefs::CmdArgs& args) {
    const int ret = BurnCore::do_main(cmd, args);
    std::printf("%s ret=0x%08x\n", cmd.c_str(), static_cast<unsigned>(ret));
    std::fflush(stdout);
    return ret;
}

} // namespace

// setcfgfile cfg, then loadpara; the number of calls that failed.
int Load(const std::string& cfg) {
    SharedDefs::CmdArgs setcfg;
    setcfg.cfgfile = cfg;
    SharedDefs::CmdArgs load;
    return (Call("setcfgfile", setcfg) != 0) + (Call("loadpara", load) != 0);
}

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--tooldir") {
        Journal::SetToolDir(std::string(argv[2]));
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr,
                     "usage: loghost [--tooldir DIR] CFG [burnag|burnone:TYPE|memwrite:ADDR:FILE|reload:CFG]...\n");
        return 2;
    }
    int failed = Load(argv[first]);
    for (int i = first + 1; i < argc; ++i) {
        const std::string spec = argv[i];
        SharedDefs::CmdArgs c;
        c.lineid = 0;
        const std::size_t colon = spec.find(':');
        const std::string cmd = spec.substr(0, colon);
        if (cmd == "reload") {
            failed += Load(spec.substr(colon + 1));
            continue;
        }
        if (cmd == "burnone") c.imgtype = spec.substr(colon + 1);
        if (cmd == "memwrite") {
            const std::size_t second = spec.find(':', colon + 1);
            c.memaddr = std::stoll(spec.substr(colon + 1, second - colon - 1), nullptr, 16);
            c.memwrf = spec.substr(second + 1);
            c.wrdata = "";
        }
        failed += Call(cmd, c) != 0;
    }
    return failed == 0 ? 0 : 1;
}
