// A small host program (test tooling) that keeps the logging the tool's
// "logging.conf" sets up, as a host that logs through the tool does:
//
//   loghost [--tooldir DIR] [--top TOP] [--before init|loadtoarg|preload[=FILE]] CFG CMD...
//
// sets the tool folder DIR (SetToolDir) when given, calls setcfgfile CFG and
// loadpara through do_main, then each CMD on line 0: "burnag",
// "burnone:<image type>", "memwrite:<hex address>:<data file>", or
// "reload:<configuration>" (setcfgfile and loadpara again); between them a
// file may be saved anew as editors save it: "move:<from>:<to>" renames from
// over to, "copy:<from>:<to>" writes from's bytes into to in place.
// With --before, a load of the host's own runs first, after setcfgfile FILE:
// do_init, or do_LoadParaToArg on a record of the host's own naming FILE;
// FILE is CFG when not given. An empty FILE ("init=") sets no file and names
// none: the load reads the tool folder's config.ini. With --top, setcfgfile
// names TOP before that load in place of FILE, as a host that loads a file
// apart from the configuration it set does. "preload" runs preldpara twice
// and prints the file each call's record was given: the second shows the top
// configuration file the first left.
// Prints "<cmd> ret=0x..." for each call; exit status 0 when all answered 0.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "BurnCore/DoMain.h"
#include "BurnCore/ToolSetup.h"
#include "Journal/Paths.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"

namespace {

int Call(const std::string& cmd, SharedDefs::CmdArgs& c) {
    const int ret = BurnCore::do_main(cmd, c);
    std::printf("%s ret=0x%08x\n", cmd.c_str(), static_cast<unsigned>(ret));
    std::fflush(stdout);
    return ret;
}

int SetCfgFile(const std::string& cfg) {
    SharedDefs::CmdArgs setcfg;
    setcfg.cfgfile = cfg;
    return Call("setcfgfile", setcfg);
}

// setcfgfile cfg, then loadpara; the number of calls that failed.
int Load(const std::string& cfg) {
    SharedDefs::CmdArgs load;
    return (SetCfgFile(cfg) != 0) + (Call("loadpara", load) != 0);
}

// "init" or "loadtoarg" on cfg, made the top configuration file first (top
// in its place when given), as each needs; on no file at all for an empty cfg.
int Before(const std::string& entry, const std::string& cfg, const std::optional<std::string>& top) {
    const std::string& set = top ? *top : cfg;
    if (!set.empty() && SetCfgFile(set) != 0) return 1;
    int ret = 0;
    if (entry == "preload") {
        for (int i = 0; i < 2; ++i) {
            SharedDefs::CmdArgs c;
            ret = BurnCore::do_main("preldpara", c);
            std::printf("preldpara ret=0x%08x cfgfile=%s\n", static_cast<unsigned>(ret), c.cfgfile.value_or("").c_str());
        }
        std::fflush(stdout);
        return ret;
    }
    if (entry == "init") {
        ret = BurnCore::do_init();
    } else {
        SharedDefs::ParaArgs args;
        args.cfgfile = cfg;
        args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        args.tLdCallPara->SetInterEmptyAssPara();
        ret = BurnCore::do_LoadParaToArg(args);
    }
    std::printf("%s ret=0x%08x\n", entry.c_str(), static_cast<unsigned>(ret));
    std::fflush(stdout);
    return ret;
}

// to saved anew with from's bytes: renamed over (a new file in its place),
// or written into (the same file); whether it was.
bool SaveAnew(bool rename, const std::string& from, const std::string& to) {
    std::error_code ec;
    if (rename) {
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << bytes;
    return in.good() || in.eof() ? static_cast<bool>(out.flush()) : false;
}

} // namespace

int main(int argc, char** argv) {
    // As a host should: a file reaching the size limit fails its write, not the host.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string entry;
    std::optional<std::string> entryCfg, top;
    int first = 1;
    while (argc > first + 1) {
        const std::string opt = argv[first];
        if (opt == "--tooldir") {
            Journal::SetToolDir(std::string(argv[first + 1]));
        } else if (opt == "--top") {
            top = argv[first + 1];
        } else if (opt == "--before") {
            const std::string before = argv[first + 1];
            const std::size_t eq = before.find('=');
            entry = before.substr(0, eq);
            if (eq != std::string::npos) entryCfg = before.substr(eq + 1);
        } else {
            break;
        }
        first += 2;
    }
    if (argc <= first || (!entry.empty() && entry != "init" && entry != "loadtoarg" && entry != "preload")) {
        std::fprintf(stderr, "usage: loghost [--tooldir DIR] [--top TOP] [--before init|loadtoarg|preload[=FILE]] CFG "
                             "[burnag|burnone:TYPE|memwrite:ADDR:FILE|reload:CFG]...\n");
        return 2;
    }
    const std::string cfg = argv[first];
    int failed = 0;
    if (!entry.empty()) failed += Before(entry, entryCfg.value_or(cfg), top) != 0;
    failed += Load(cfg);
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
        if (cmd == "move" || cmd == "copy") {
            const std::size_t second = spec.find(':', colon + 1);
            failed += !SaveAnew(cmd == "move", spec.substr(colon + 1, second - colon - 1), spec.substr(second + 1));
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
