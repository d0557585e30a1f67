#pragma once
// What the latest configuration load on this thread refused: the load logs
// its own line naming section, key and value and answers ParameterError; the
// command's closing line, written later on the same thread, says the cause
// again with what to do about it, so that the last line is not a bare code.
// A command's check of a configured value or of a name it was given notes
// its refusal here the same way.
#include <string>

namespace SharedDefs {

struct ConfigRefusal {
    std::string text; // as the refusing line says it; "" when none was noted
    std::string hint; // what to do about it
    int code = 0;     // the code the load answered the refusal with
};

void NoteConfigRefusal(std::string text, std::string hint, int code);
// The note, cleared; an empty text when no refusal left one since the last take.
ConfigRefusal TakeConfigRefusal();

} // namespace SharedDefs
