/*
 * Turns the host's bytes into newline-ended commands and answers each one with the single fixed
 * reply, logging its text, hex and the host's baud rate first. Any bytes still held when the line
 * goes quiet count as one last command.
 */
#include "SimBoard/AssistLine.h"

#include <algorithm>
#include <string>

namespace SimBoard {

AssistLine::AssistLine(Link& link, EventLog& log, Bytes reply) : link_(link), log_(log), reply_(std::move(reply)) {}

void AssistLine::Answer(Bytes command, int hostBaud) {
    log_.Write({{"event", "assist"},
                {"text", std::string(command.begin(), command.end())},
                {"hex", HexText(command.data(), command.size())},
                {"baud", hostBaud}});
    link_.Send(reply_);
}

void AssistLine::Receive(std::span<const std::uint8_t> bytes, int hostBaud) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    // Several newlines in one read give several commands, answered in order. Whatever follows the
    // last newline waits for more bytes or a quiet gap.
    for (auto end = std::find(held_.begin(), held_.end(), '\n'); end != held_.end();
         end = std::find(held_.begin(), held_.end(), '\n')) {
        Bytes command(held_.begin(), end + 1);
        held_.erase(held_.begin(), end + 1);
        Answer(std::move(command), hostBaud);
    }
}

void AssistLine::QuietGap(int hostBaud) {
    if (held_.empty()) return;
    Bytes command;
    command.swap(held_);
    Answer(std::move(command), hostBaud);
}

} // namespace SimBoard
