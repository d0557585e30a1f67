#pragma once
// Fault rules: what the board does wrong, and on which occurrence of which
// command. A rule is written KIND:COMMAND:WHEN[:ARG]:
//   KIND     drop, delay (ARG ms), badcrc, nack (ARG code), selid (ARG id),
//            grant (ARG bytes), reset, vanish, short (ARG bytes), ids (ARG
//            four hex digits: the reply's two id bytes), estab, empty (a
//            loader reply without data), zzzz (a loader reply carrying
//            5A 7A 5A 7A 5A 7A 5A 7A), cut (ARG bytes: a loader reply
//            carrying only its first ARG data bytes, its length byte their
//            number), rstatus (ARG: a loader reply with this status byte),
//            status (ARG the burn status answered), hold (the board answers
//            nothing and reads nothing more until released), after (ARG k:
//            the answer goes out once k more frames of the command have
//            arrived)
//   COMMAND  a command name (getversion, selimage, verify, datahead, data,
//            done, disconnect, assmem, writemem, readmem), a loader command
//            name (LoaderWire.h: erase, memread, ..., runtimecfg), "preamble",
//            "sync" (the loader's sync word), "probe" (a detection probe,
//            RomDetect.h) or "any" (every command frame); "rom." or "agent."
//            in front counts only frames in that framing
//   WHEN     N (the N-th occurrence only, from 1), N+ (the N-th and every
//            later one) or * (every one)
// Every frame of the command counts, retries included, so "drop:data:3"
// loses the reply to the third data block sent and the host's retry gets
// through. A preamble occurrence is one answered preamble (a pair of words).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SimBoard/WireFrame.h"

namespace SimBoard {

enum class FaultKind { Drop, Delay, BadCrc, Nack, SelId, Grant, Reset, Vanish, Short, Ids, Estab, Empty, Zzzz, Cut, RStatus, Status, Hold, After };
const char* FaultKindName(FaultKind k);
// The rules' syntax with every kind, its argument and its effect, for --help.
std::string FaultRulesHelp();

struct FaultRule {
    FaultKind kind = FaultKind::Drop;
    std::string command; // name, "preamble" or "any"
    std::optional<Framing> framing;
    unsigned first = 1; // 1-based occurrence
    bool andLater = false;
    std::uint32_t arg = 0;
    std::string text; // as written

    // Throws std::invalid_argument naming what is wrong.
    static FaultRule Parse(std::string_view text);
};

// The rules that fire on one frame.
struct FaultHits {
    struct Fired {
        FaultRule rule;
        unsigned occurrence = 0; // of the command, as this rule counted it
    };
    std::vector<Fired> fired;
    bool Has(FaultKind k) const;
    std::optional<std::uint32_t> Arg(FaultKind k) const;
};

class FaultPlan {
public:
    void Add(FaultRule rule);
    // Counts one occurrence of `command` in `framing` for every rule that
    // watches it and returns the rules that fire.
    FaultHits Match(std::string_view command, Framing framing);
    bool Empty() const { return rules_.empty(); }

private:
    struct Watched {
        FaultRule rule;
        unsigned seen = 0;
    };
    std::vector<Watched> rules_;
};

} // namespace SimBoard
