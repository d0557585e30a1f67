/*
 * Records events as JSON. With a path, each event is written to the file as one line and flushed
 * at once; with an empty path, events are kept in memory in arrival order. Violations are events
 * with the kind and details merged in, and HexText renders bytes as lowercase hex for such events.
 */
#include "SimBoard/EventLog.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace SimBoard {

EventLog::EventLog(const std::string& path) {
    if (path.empty()) return;
    // The e in the mode is the glibc flag that opens the file close-on-exec.
    file_ = std::fopen(path.c_str(), "we");
    if (!file_) throw std::runtime_error("cannot write the event log " + path + ": " + std::strerror(errno));
}

EventLog::~EventLog() {
    if (file_) std::fclose(file_);
}

void EventLog::Write(Json event) {
    if (!file_) {
        kept_.push_back(std::move(event));
        return;
    }
    // Texts from the line may be any bytes: invalid UTF-8 must not end the board.
    const std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushing every line keeps the file complete up to the last event if the process ends
    // abruptly.
    std::fflush(file_);
}

void EventLog::Violation(std::string_view kind, Json details) {
    Json e = {{"event", "violation"}, {"kind", kind}};
    // Details that use the keys event or kind overwrite them.
    for (auto& [k, v] : details.items()) e[k] = v;
    Write(std::move(e));
}

std::string HexText(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

} // namespace SimBoard
