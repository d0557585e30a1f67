/*
 * Maps a command name and its call arguments to the files the call names for reading and for
 * writing, so that callers can note them before the command runs. Each list is built by an Adder,
 * which keeps only set, non-empty paths in the order they are tested. A name that no branch tests
 * yields empty lists.
 */
#include "front/CommandFiles.h"

#include <optional>

#include "front/CallFrame.h"
#include "LoaderCalls/ReadBackName.h"

namespace BurnCore {

namespace {

struct Adder {
    std::vector<std::string> paths;
    void operator()(const std::optional<std::string>& path) {
        if (path && !path->empty()) paths.push_back(*path);
    }
};

} // namespace

std::vector<std::string> CommandInputs(const std::string& cmd, const SharedDefs::CmdArgs& c) {
    Adder add;
    if (cmd == "genkeycsrc") add(c.input);
    if (cmd == "otpbuilder" || cmd == "cfgtoxml") {
        add(c.xmlfile);
        add(c.xsdfile);
    }
    if (cmd == "efuseburn" || cmd == "efusedump") add(c.efusebin);
    if (cmd == "memwrite") add(c.memwrf);
    return add.paths;
}

std::vector<std::string> CommandOutputs(const std::string& cmd, const SharedDefs::CmdArgs& c) {
    Adder add;
    if (cmd == "genkey") {
        add(c.privkeyfile);
        add(c.pubkeyfile);
    }
    if (cmd == "genkeycsrc") add(c.output);
    if (cmd == "otpbuilder") add(c.outfile);
    if (cmd == "efuseread" && c.efuserbf) {
        // The name the read will give it on the call's line.
        SharedDefs::ParaArgs line;
        line.efuserbf = *c.efuserbf;
        // Without a lineid the name is built for NoLineId, the same id that do_main fills in
        // later.
        line.LineId = c.lineid.value_or(NoLineId);
        add(LoaderCalls::EFuseRbfName(line));
    }
    return add.paths;
}

} // namespace BurnCore
