#pragma once
// The board's machine-readable log: one JSON object per line, written and
// flushed as it happens, so a test can read it while the board runs. Every
// object has "event"; the README lists the events and their members.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace SimBoard {

using Json = nlohmann::ordered_json;

class EventLog {
public:
    // Writes to `path` (created or emptied); an empty path keeps the events in
    // memory only. Throws std::runtime_error when the file cannot be made.
    explicit EventLog(const std::string& path = "");
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Write(Json event);
    // A protocol violation by the host: {"event":"violation","kind":...}.
    void Violation(std::string_view kind, Json details = Json::object());

    // Events kept in memory (only without a file).
    const std::vector<Json>& Kept() const { return kept_; }

private:
    std::FILE* file_ = nullptr;
    std::vector<Json> kept_;
};

std::string HexText(const std::uint8_t* data, std::size_t n);

} // namespace SimBoard
