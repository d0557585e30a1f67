#include "SharedDefs/ConfigRefusal.h"

#include <utility>

namespace SharedDefs {

namespace {
// A load runs on the thread of the command that asked for it.
thread_local ConfigRefusal latest;
} // namespace

void NoteConfigRefusal(std::string text, std::string hint, int code, std::optional<WindowRefusal> windows) {
    latest = {std::move(text), std::move(hint), code, std::move(windows)};
}

ConfigRefusal TakeConfigRefusal() { return std::exchange(latest, {}); }

} // namespace SharedDefs
