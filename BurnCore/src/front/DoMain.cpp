// do_main: the host's command entry. It fixes the per-call state, finds the
// command by its exact name and runs it; nothing thrown leaves it.
#include "BurnCore/DoMain.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "setup/Startup.h"
#include "setup/Utilities.h"
#include "front/CommandFiles.h"
#include "front/Commands.h"
#include "Journal/ExceptionHook.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {

struct CommandEntry {
    std::string_view name;
    int (*run)(CallCtx&);
};

// Tested in this order; the first equal name runs.
constexpr std::array<CommandEntry, 35> CommandTable{{
    {"loadpara", Cmd::loadpara},       {"rgcfgfile", Cmd::rgcfgfile},
    {"pkg2img", Cmd::pkg2img},         {"chkpkgimg", Cmd::chkpkgimg},
    {"chkoptstor", Cmd::chkoptstor},   {"burn", Cmd::burn},
    {"burnone", Cmd::burnone},         {"burnag", Cmd::burnag},
    {"query_agdld", Cmd::query_agdld}, {"rst2dldboot", Cmd::rst2dldboot},
    {"getdldinfo", Cmd::getdldinfo},   {"getglbdld", Cmd::getglbdld},
    {"WrapCall", Cmd::WrapCall},       {"detect", Cmd::detect},
    {"efuseread", Cmd::efuseread},     {"efuseburn", Cmd::efuseburn},
    {"efusedump", Cmd::efusedump},     {"genkey", Cmd::genkey},
    {"genkeycsrc", Cmd::genkeycsrc},   {"genimghd", Cmd::genimghd},
    {"otpbuilder", Cmd::otpbuilder},   {"memread", Cmd::memread},
    {"memwrite", Cmd::memwrite},       {"extstor_read", Cmd::extstor_read},
    {"extstor_erase", Cmd::extstor_erase}, {"flasherase", Cmd::flasherase},
    {"turn_blsecdld", Cmd::turn_blsecdld}, {"getimginfo", Cmd::getimginfo},
    {"setcfgfile", Cmd::setcfgfile},   {"preldpara", Cmd::preldpara},
    {"sysreset", Cmd::sysreset},       {"termode", Cmd::termode},
    {"runtmcfg", Cmd::runtmcfg},       {"flash_uuid_rd", Cmd::flash_uuid_rd},
    {"cfgtoxml", Cmd::cfgtoxml},
}};

constexpr bool TableMatchesNames() {
    for (std::size_t i = 0; i < CommandTable.size(); ++i)
        if (CommandTable[i].name != DoMainCommands[i]) return false;
    return std::size(DoMainCommands) == CommandTable.size();
}
static_assert(TableMatchesNames(), "the dispatch table and DoMainCommands disagree");

const CommandEntry* FindCommand(const std::string& cmd) {
    for (const auto& entry : CommandTable)
        if (entry.name == cmd) return &entry;
    return nullptr;
}

} // namespace

int do_main(const std::string& cmd, SharedDefs::CmdArgs& cmdargs) {
    // The command begins here: a stop asked from now on is its to see,
    // whatever reset its steps run.
    SharedDefs::BreakScope command;
    try {
        EnsureStarted();
        // Before the command's first line: no log output writes into them.
        SharedDefs::NoteCommandInputs(CommandInputs(cmd, cmdargs));
        SharedDefs::NoteCommandOutputs(CommandOutputs(cmd, cmdargs));
        if (!cmdargs.lineid) cmdargs.lineid = NoLineId;
        CallCtx ctx(cmd, cmdargs);
        const CommandEntry* entry = FindCommand(cmd);
        if (!entry) {
            // An unknown name must not pass for success.
            ctx.tTopThreadMsg.logError(StrFormat("do_main: unknown cmd %s, ret=0x%08x", cmd.c_str(),
                                                 static_cast<unsigned>(SharedDefs::ParameterError)));
            return SharedDefs::ParameterError;
        }
        return entry->run(ctx);
    } catch (const MissingCallField& e) {
        Log().logError(StrFormat("do_main: cmd %s failed, %s, ret=0x%08x", cmd.c_str(), e.what(),
                                 static_cast<unsigned>(SharedDefs::ParameterError)));
        return SharedDefs::ParameterError;
    } catch (...) {
        Log().logError(StrFormat("do_main: cmd %s except, %s, ret=0x%08x", cmd.c_str(),
                                 Journal::DescribeException(std::current_exception()).c_str(),
                                 static_cast<unsigned>(SharedDefs::UnknownExceptError)));
        return SharedDefs::UnknownExceptError;
    }
}

} // namespace BurnCore
