#pragma once
// The closing line of a failed device command: the operation (or the command
// frame, for a refusal before the operation) leaves it here and the command
// frame, which runs the operation on the same thread, ends the failed command
// with it, once, so the last line names the command, the line, the port, the
// step, the code and what a person at the line can do about it.
#include <cstdint>
#include <optional>
#include <string>

namespace BurnCore {

// Where and how a command failed.
struct Ending {
    std::string command;
    std::int64_t line = 0;
    std::string port; // "" when the line has none
    std::string step;
    int code = 0;   // as the step answered it
    int result = 0; // as the command answers it (a raw device value becomes a code)
};

// "<command> failed: line <n>, port <p>, step <s>, ret=0x<code> (<text>);
// <hint>". Where a step named the cause (a folder, a FIFO, a line without a
// port), the text is that cause and the hint fits it; else the text is the
// code's own. A stop signal that asked for the break (the command line's
// SIGTERM or SIGHUP) leads the hint when the command failed by it: "stopped
// by SIGTERM". Takes the detail and the causes left since the last call.
std::string ClosingLine(const Ending& ending);

// Notes that the command's failure is decided, before its clean-up (closing
// the port, say) waits on the board: a stop taken after this point did not
// cause it. The first call of a command counts.
void FailureDecided();

// Whether the command fails by a stop: its thread took the stop (the
// operator's break, SIGTERM, SIGHUP) before its failure was decided (by
// now, when none was noted).
bool FailedByStop();

// What a command answers for result once it was stopped: a command that
// failed by the stop (FailedByStop), whatever its step then answered (its
// waits were cut short), answers DownloadBreakError. A failure decided
// before the stop keeps its code. Otherwise result. ClosingLine says the
// code it gives.
int StoppedResult(int result);

void SetFailureNote(std::string text);
// The note, cleared; none when no operation left one since the last take.
std::optional<std::string> TakeFailureNote();

// What a step learnt about its failure that its code does not carry (the
// external reset command's exit status); the hint of the next closing line
// takes it.
void SetFailureDetail(std::string text);

// The cause a step found, in its own words, and what to do about it; the
// next closing line says these instead of the code's text and hint.
void SetFailureCause(std::string text, std::string hint);
// The same, standing only when the command fails with code, the one the
// step answered (a step tried again, the command failing later for another
// reason, leaves it out). An empty hint leaves the code's own.
void SetFailureCause(int code, std::string text, std::string hint);

// Forgets the note, detail, causes and decided failure an earlier command
// left.
void ClearFailureNote();

// The command line's closing line for any other failure:
// "command line finished, ret=0x<code> (<text>); <hint>". A configuration
// value the load refused with result is the text, with what to do about it;
// else a file refused with result gives the hint, and its fault the text
// unless the file is missing (the code's own text says that); a stop signal
// leads the hint as in ClosingLine. Takes both notes.
std::string FinishedLine(int result);

// What the notes say of a failure with result: a configuration value the
// load refused with result, or a file refused (its path and fault, also when
// it is missing), each with what to do about it; none when neither was
// noted. Takes both notes.
struct NotedCause {
    std::string text, hint;
};
std::optional<NotedCause> TakeNotedCause(int result);

// The closing line of an offline command that failed through do_main, after
// its "<command> failed, ret=..." line, when a refusal or a file's fault was
// noted for result: "<command> finished, ret=0x<code> (<text>); <hint>", as
// FinishedLine tells them; else "". Takes both notes.
std::string OfflineClosingLine(const std::string& command, int result);

// Whether the latest device command on this thread ended with its note; the
// command line then adds no closing line of its own.
void SetEndedWithNote(bool ended);
bool EndedWithNote();

} // namespace BurnCore
