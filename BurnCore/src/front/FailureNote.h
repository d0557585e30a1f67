#pragma once
// The closing line of the latest failed device operation on this thread:
// the operation leaves it here and the command frame, which runs the
// operation on the same thread, ends the failed command with it, so the
// last line names the line, the port, the step and the code.
#include <optional>
#include <string>

namespace BurnCore {

void SetFailureNote(std::string text);
// The note, cleared; none when no operation left one since the last take.
std::optional<std::string> TakeFailureNote();

} // namespace BurnCore
