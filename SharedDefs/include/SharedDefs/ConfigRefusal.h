#pragma once
// What the latest configuration load on this thread refused: the load logs
// its own line naming section, key and value and answers ParameterError; the
// command's closing line, written later on the same thread, says the cause
// again with what to do about it, so that the last line is not a bare code.
// A command's check of a configured value or of a name it was given notes
// its refusal here the same way.
#include <optional>
#include <string>

#include "SharedDefs/FlashLayout.h"

namespace SharedDefs {

// A layout refused for its flash windows, as the board would be told them
// (sizes cut to whole MB): the refusing line is said from this record, so
// that a caller reads what was refused without reading the line.
struct WindowRefusal {
    enum class Fault {
        NoApWindow, // the AP window holds no address
        ApPast4GiB, // the AP window ends past the 32-bit address space
        CpPast4GiB, // the CP window does
        Overlap,    // the two windows share an address
    };
    Fault fault = Fault::Overlap;
    FlashWindow ap, cp;
};

struct ConfigRefusal {
    std::string text; // as the refusing line says it; "" when none was noted
    std::string hint; // what to do about it
    int code = 0;     // the code the load answered the refusal with
    std::optional<WindowRefusal> windows; // for a refusal of the flash windows
};

void NoteConfigRefusal(std::string text, std::string hint, int code,
                       std::optional<WindowRefusal> windows = std::nullopt);
// The note, cleared; an empty text when no refusal left one since the last take.
ConfigRefusal TakeConfigRefusal();

} // namespace SharedDefs
