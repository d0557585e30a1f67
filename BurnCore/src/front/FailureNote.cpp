#include "front/FailureNote.h"

#include "SharedDefs/ErrorCodes.h"

namespace BurnCore {

namespace {
thread_local std::optional<std::string> note;
thread_local std::string detail;
thread_local bool endedWithNote = false;

const char* HintText(int code) {
    using namespace SharedDefs;
    switch (code) {
    case PreambleNoRspErr:
    case BootTipsDetFailErr:
    case BootSyncDetFailErr:
        return "the board does not answer: check its power and serial wiring, that it starts in its boot ROM "
               "(boot mode), and the reset way (reset and externreset under [control])";
    case AgentBootSyncErr:
        return "the agent does not answer after its download: check agentboot.bin and the agent baud rate "
               "(agbaud), then power-cycle the board";
    case ComOpenFailErr:
        return "the port cannot be opened: check its name against `BurnCore list_com`, that no other program "
               "holds it, and that you may use it (group dialout)";
    case ExtRstCmdFailErr:
        return "run it (externreset under [control]) by hand with the same arguments to see why";
    case ExtRstCmdStartErr:
        return "the external reset command (externreset under [control]) could not be started: check its path "
               "and the command line's length";
    case ExtRstCmdTimeoutErr:
        return "the external reset command (externreset under [control]) did not end within "
               "externreset_waittime seconds";
    case FileNotExistErr:
        return "an image or key file is missing: check the paths in config.ini (relative paths start at its "
               "folder)";
    case DownloadBreakError:
        return "the run was broken off: start it again";
    default:
        return "";
    }
}
} // namespace

void SetFailureNote(std::string text) { note = std::move(text); }

std::optional<std::string> TakeFailureNote() {
    std::optional<std::string> out = std::move(note);
    note.reset();
    return out;
}

void SetFailureDetail(std::string text) { detail = std::move(text); }

std::string FailureHint(int code) {
    std::string hint = HintText(code);
    if (!detail.empty() && !hint.empty()) hint = detail + "; " + hint;
    detail.clear();
    return hint;
}

void SetEndedWithNote(bool ended) { endedWithNote = ended; }
bool EndedWithNote() { return endedWithNote; }

} // namespace BurnCore
