#include "front/FailureNote.h"

namespace BurnCore {

namespace {
thread_local std::optional<std::string> note;
}

void SetFailureNote(std::string text) { note = std::move(text); }

std::optional<std::string> TakeFailureNote() {
    std::optional<std::string> out = std::move(note);
    note.reset();
    return out;
}

} // namespace BurnCore
