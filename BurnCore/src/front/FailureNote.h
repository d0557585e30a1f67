#pragma once
// The closing line of the latest failed device operation on this thread:
// the operation leaves it here and the command frame, which runs the
// operation on the same thread, ends the failed command with it, so the
// last line names the line, the port, the step, the code and what a person
// at the line can do about it.
#include <optional>
#include <string>

namespace BurnCore {

void SetFailureNote(std::string text);
// The note, cleared; none when no operation left one since the last take.
std::optional<std::string> TakeFailureNote();

// What a step learnt about its failure that its code does not carry (the
// external reset command's exit status); the hint of the next note takes it.
void SetFailureDetail(std::string text);

// What to do about a failure with this code, for the closing line; "" when
// the code's text says all there is. Takes the detail left since the last
// call.
std::string FailureHint(int code);

// Whether the latest device command on this thread ended with its note; the
// command line then adds no closing line of its own.
void SetEndedWithNote(bool ended);
bool EndedWithNote();

} // namespace BurnCore
