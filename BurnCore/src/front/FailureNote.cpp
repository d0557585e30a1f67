#include "front/FailureNote.h"

#include <utility>

#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

namespace {

struct Cause {
    std::string text, hint;
    std::optional<int> code; // the only code it explains; none: any
};

thread_local std::optional<std::string> note;
thread_local std::string detail;
thread_local std::optional<Cause> cause;
thread_local bool endedWithNote = false;
// Whether the stop had been taken when the command's failure was decided;
// none while no failure is noted.
thread_local std::optional<bool> stopFirst;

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
    case UnknownImageError:
        return "the image type is not one this configuration burns: check the name given to burnone and the "
               "image's section and storage lists in config.ini";
    case UartReadWriteTimeOutErr:
        return "the board stopped answering in the middle of a transfer: check the cable and any USB hub, try "
               "a lower agent baud rate (agbaud), then power-cycle the board";
    case LineNoNumError:
        return "name a line that config.ini configures (--lineid, linenum and line_<n>_com under [config])";
    case LineExceptError:
        return "the line broke off (the lines above say where): check that the port is still there, then "
               "power-cycle the board and start again";
    case LPCmdNackErr:
        return "the agent refused the command: check the address and length against the board's flash, and "
               "that agentboot.bin fits the chip";
    default:
        return "";
    }
}

// The codes a refused file is answered with; a file cause noted by a step
// whose command then failed for another reason is not this failure's.
bool FileCode(int code) {
    using namespace SharedDefs;
    return code == FileNotExistErr || code == FileCheckErr || code == ParameterError || code == FileWriteErr ||
           code == ImageSizeErr;
}

// Where a missing file was looked for, by the rule that applies to it.
std::string MissingHint(const SharedDefs::PathLookup& lookup) {
    const std::string where = lookup.folder.empty() ? "" : " " + lookup.folder;
    switch (lookup.base) {
    case SharedDefs::PathBase::CurrentFolder:
        return "check the path: a relative name given to the command is looked up from the current folder" + where +
               " (not from config.ini's folder)";
    case SharedDefs::PathBase::ConfigFolder:
        return "check the path: relative paths in config.ini are looked up from its folder" + where;
    case SharedDefs::PathBase::ToolFolder:
        return "check the path: this file is looked up from the tool folder" + where;
    case SharedDefs::PathBase::Unknown:
        break;
    }
    return "check the path";
}

std::string FileHint(const SharedDefs::FileCauseNote& note) {
    using SharedDefs::FileCause;
    if (!note.advice.empty()) return note.advice;
    switch (note.kind) {
    case FileCause::Missing:
        return MissingHint(note.lookup);
    case FileCause::LinkLoop:
        return "point the symbolic link (or the name given) at the file itself";
    case FileCause::Folder:
        return "name the file itself, not a folder";
    case FileCause::NotRegular:
        return "name a regular file: a FIFO, device or socket is never read in its place";
    case FileCause::Unreadable:
        return "make the file readable for the user who runs the tool";
    case FileCause::NamesAnInput:
        return "name another file: this one is an input of the run and is never overwritten";
    case FileCause::WrongSize:
        return "check that it is the right file and that it is whole (a head file and its image belong together)";
    case FileCause::ReadBack:
        return "name a read-back file of its own in a folder that exists and that the user running the tool may "
               "write to";
    case FileCause::LogOutput:
        return "name a log file of its own in logging.conf and give the file as it was";
    case FileCause::OwnFileLimit:
        return SharedDefs::kOwnFileLimitAdvice;
    case FileCause::SystemFileLimit:
        return SharedDefs::kSystemFileLimitAdvice;
    case FileCause::None:
        break;
    }
    return "";
}

// A signal that stopped the command is said before the failure's own hint:
// the failure follows from it. A failure decided before the stop is said
// alone.
std::string WithStopSignal(const std::string& hint) {
    if (SharedDefs::StopSignal() == 0 || !FailedByStop()) return hint;
    const std::string stop = "stopped by " + SharedDefs::BreakCause();
    return hint.empty() ? stop : stop + "; " + hint;
}

std::optional<Cause> TakeCause(int result) {
    std::optional<Cause> own = std::exchange(cause, std::nullopt);
    const SharedDefs::FileCauseNote file = SharedDefs::TakeFileCause();
    if (own && (!own->code || *own->code == result)) return own;
    if (file.kind == SharedDefs::FileCause::None || !FileCode(result)) return std::nullopt;
    return Cause{file.text, FileHint(file), {}};
}

} // namespace

void FailureDecided() {
    if (!stopFirst) stopFirst = SharedDefs::UserBreakTaken();
}

bool FailedByStop() { return stopFirst ? *stopFirst : SharedDefs::UserBreakTaken(); }

int StoppedResult(int result) {
    return result != 0 && FailedByStop() ? SharedDefs::DownloadBreakError : result;
}

std::string ClosingLine(const Ending& ending) {
    Ending e = ending;
    e.code = StoppedResult(e.code);
    e.result = StoppedResult(e.result);
    std::string line = SharedDefs::StrFormat("%s failed: line %lld", e.command.c_str(), static_cast<long long>(e.line));
    if (!e.port.empty()) line += ", port " + e.port;
    line += SharedDefs::StrFormat(", step %s, ret=0x%x", e.step.c_str(), e.code);
    if (e.result != e.code) line += SharedDefs::StrFormat(", result 0x%x", e.result);
    const std::optional<Cause> found = TakeCause(e.result);
    const std::string text = found ? found->text : SharedDefs::GetErrorInfo(e.result);
    if (!text.empty()) line += " (" + text + ")";
    std::string hint = found && !found->hint.empty() ? found->hint : HintText(e.result);
    if (!detail.empty() && !hint.empty()) hint = detail + "; " + hint;
    detail.clear();
    hint = WithStopSignal(hint);
    if (!hint.empty()) line += "; " + hint;
    return line;
}

void SetFailureNote(std::string text) { note = std::move(text); }

std::optional<std::string> TakeFailureNote() { return std::exchange(note, std::nullopt); }

void SetFailureDetail(std::string text) { detail = std::move(text); }

void SetFailureCause(std::string text, std::string hint) { cause = Cause{std::move(text), std::move(hint), {}}; }

void SetFailureCause(int code, std::string text, std::string hint) {
    cause = Cause{std::move(text), std::move(hint), code};
}

void ClearFailureNote() {
    stopFirst.reset();
    note.reset();
    detail.clear();
    cause.reset();
    SharedDefs::TakeFileCause();
    SharedDefs::TakeConfigRefusal();
}

namespace {

// What the notes say of a failure with result: its text and what to do.
struct Told {
    std::string text, hint;
    bool noted = false; // a refusal or a file's fault, not the code alone
};

Told TakeTold(int result) {
    const SharedDefs::FileCauseNote file = SharedDefs::TakeFileCause();
    const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
    if (!refused.text.empty() && refused.code == result) return {refused.text, refused.hint, true};
    if (file.kind == SharedDefs::FileCause::None || !FileCode(result)) {
        // A break is answered alike whatever the command was; the other
        // codes' remedies speak of a line and its board.
        const bool broken = result == SharedDefs::DownloadBreakError;
        return {SharedDefs::GetErrorInfo(result), broken ? HintText(result) : "", false};
    }
    // The code's text says only that a file is missing or faulty: the file is
    // named with its fault (and the key that names it, where one does), so
    // that the line says which file to look for, and does not send the
    // operator looking for one that is there but of the wrong kind.
    return {file.text, FileHint(file), true};
}

// "<head>, ret=0x<code> (<text>); <hint>".
std::string ToldLine(const std::string& head, int result, const Told& told) {
    std::string line = head + SharedDefs::StrFormat(", ret=0x%08x", static_cast<unsigned>(result));
    if (!told.text.empty()) line += " (" + told.text + ")";
    const std::string hint = WithStopSignal(told.hint);
    if (!hint.empty()) line += "; " + hint;
    return line;
}

} // namespace

std::optional<NotedCause> TakeNotedCause(int result) {
    const SharedDefs::FileCauseNote file = SharedDefs::TakeFileCause();
    const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
    if (!refused.text.empty() && refused.code == result) return NotedCause{refused.text, refused.hint};
    if (file.kind == SharedDefs::FileCause::None || !FileCode(result)) return std::nullopt;
    return NotedCause{file.text, FileHint(file)};
}

std::string FinishedLine(int result) { return ToldLine("command line finished", result, TakeTold(result)); }

std::string OfflineClosingLine(const std::string& command, int result) {
    const Told told = TakeTold(result);
    return told.noted ? ToldLine(command + " finished", result, told) : "";
}

void SetEndedWithNote(bool ended) { endedWithNote = ended; }
bool EndedWithNote() { return endedWithNote; }

} // namespace BurnCore
