/*
 * Watches the host's bytes for one configured command and answers each full copy with the
 * configured reply, logging it as an at-reset event. Receive keeps only bytes that are still a
 * prefix of the command, and logs a violation and drops them once they stop matching. QuietGap
 * treats leftover bytes as a command cut short. With an empty command nothing is matched: bytes
 * are only held, and the next quiet gap answers them as one text.
 */
#include "SimBoard/AtCommand.h"

#include <algorithm>
#include <string>

namespace SimBoard {

namespace {
// Bytes as they would print, for the log; the hex member has them exactly.
std::string Printable(const Bytes& b) { return std::string(b.begin(), b.end()); }
} // namespace

AtCommand::AtCommand(Link& link, EventLog& log, AtOptions options)
    : link_(link), log_(log), options_(std::move(options)) {}

// Checks without consuming anything: it is true while the held bytes plus the new ones agree with
// the command over their common length. For command ABC, held A plus new BX fails at X. Bytes past
// the command's length are not checked.
bool AtCommand::Begins(std::span<const std::uint8_t> bytes) const {
    const Bytes& cmd = options_.command;
    if (cmd.empty()) return true;
    Bytes all = held_;
    all.insert(all.end(), bytes.begin(), bytes.end());
    const std::size_t n = std::min(all.size(), cmd.size());
    return std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), cmd.begin());
}

void AtCommand::Answer(const Bytes& text) {
    log_.Write({{"event", "at-reset"}, {"text", Printable(text)}, {"hex", HexText(text.data(), text.size())}});
    link_.Send(options_.reply);
}

bool AtCommand::Receive(std::span<const std::uint8_t> bytes) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    const Bytes& cmd = options_.command;
    if (cmd.empty()) return false;
    bool answered = false;
    while (!held_.empty()) {
        // Worked cases for command ABC: held ABCAB answers once, then loops on AB, which waits for
        // more. Held ABX has diverged, so the whole buffer is dropped, its matching part included.
        const auto [h, c] = std::mismatch(held_.begin(), held_.end(), cmd.begin(), cmd.end());
        if (c == cmd.end()) { // the whole command is in
            held_.erase(held_.begin(), h);
            Answer(cmd);
            answered = true;
            continue;
        }
        if (h != held_.end()) { // it stopped matching
            log_.Violation("wrong-at-command", {{"hex", HexText(held_.data(), held_.size())}});
            held_.clear();
        }
        break;
    }
    return answered;
}

bool AtCommand::QuietGap() {
    if (held_.empty()) return false;
    Bytes text;
    text.swap(held_);
    if (!options_.command.empty()) { // a command cut short
        log_.Violation("wrong-at-command", {{"hex", HexText(text.data(), text.size())}});
        return false;
    }
    Answer(text);
    return true;
}

} // namespace SimBoard
