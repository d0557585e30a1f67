/*
 * Parses fault rules of the form KIND:COMMAND:WHEN[:ARG] and counts matching frames to decide when
 * each rule fires. The kKinds table ties each kind to its name, whether it takes an argument and
 * its help text, so Parse, FaultKindName and FaultRulesHelp all read one list. FaultPlan keeps a
 * seen count per rule, and Match bumps the count of every rule naming the command and returns the
 * rules whose occurrence matches. FaultHits then answers per kind from the first fired rule.
 */
#include "SimBoard/FaultPlan.h"

#include <charconv>
#include <stdexcept>

#include "SimBoard/LoaderWire.h"

namespace SimBoard {

namespace {
struct NamedKind {
    FaultKind kind;
    const char* name;
    const char* arg; // what ARG holds, null for a kind without one
    const char* effect;
};
// The help text lists kinds in this order. Names must be distinct, because Parse keeps the last
// entry that matches.
constexpr NamedKind kKinds[] = {
    {FaultKind::Drop, "drop", nullptr, "the answer is not sent"},
    {FaultKind::Delay, "delay", "ms", "the answer is sent after a pause"},
    {FaultKind::BadCrc, "badcrc", nullptr, "the CRC-32's top byte is spoilt (agent framing only)"},
    {FaultKind::Nack, "nack", "code", "a NACK with this code instead"},
    {FaultKind::SelId, "selid", "id", "select image names this id"},
    {FaultKind::Grant, "grant", "bytes", "the data header grants this (0 included)"},
    {FaultKind::Reset, "reset", nullptr, "the global-reset marker 2B 02 D3 EE instead"},
    {FaultKind::Vanish, "vanish", nullptr, "nothing: the board closes its port, removes the link and exits"},
    {FaultKind::Short, "short", "bytes", "only the answer's first bytes"},
    {FaultKind::Ids, "ids", "hex4", "the reply carries these two id bytes"},
    {FaultKind::Estab, "estab", nullptr, "a preamble answered with the 10-byte establishment answer"},
    {FaultKind::Empty, "empty", nullptr, "a loader reply without data"},
    {FaultKind::Zzzz, "zzzz", nullptr, "a loader reply carrying 5A 7A 5A 7A 5A 7A 5A 7A"},
    {FaultKind::Cut, "cut", "bytes", "a loader reply carrying only its first bytes of data (at most 255)"},
    {FaultKind::RStatus, "rstatus", "status", "a loader reply with this status byte (at most 255)"},
    {FaultKind::Status, "status", "value", "a burn status query answered with this status"},
    {FaultKind::Hold, "hold", nullptr, "nothing sent or read until released (SIGUSR2)"},
    {FaultKind::After, "after", "k", "the answer waits until k more frames of the command have arrived"},
};

// Always yields at least one part, and adjacent separators give empty parts; for example, a::b
// gives a, an empty part and b.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// Decimal, or hexadecimal after 0x.
std::optional<std::uint32_t> Number(std::string_view s, int base = 10) {
    // The 0x prefix counts only with at least one character after it; a bare 0x is parsed in the
    // given base and fails on the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Rejects empty text, values over 32 bits, signs and trailing characters; for example, 12a
    // fails and 0x1F gives 31.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

[[noreturn]] void Refuse(std::string_view text, const std::string& why) {
    throw std::invalid_argument("fault rule \"" + std::string(text) + "\": " + why);
}
} // namespace

const char* FaultKindName(FaultKind k) {
    for (const auto& n : kKinds)
        if (n.kind == k) return n.name;
    // A kind missing from kKinds is named ?.
    return "?";
}

FaultRule FaultRule::Parse(std::string_view text) {
    const auto parts = Split(text, ':');
    // Three parts are KIND, COMMAND and WHEN; a fourth is ARG.
    if (parts.size() < 3 || parts.size() > 4) Refuse(text, "expected KIND:COMMAND:WHEN[:ARG]");
    FaultRule r;
    r.text = std::string(text);
    const NamedKind* kind = nullptr;
    for (const auto& n : kKinds)
        if (parts[0] == n.name) kind = &n;
    if (!kind) Refuse(text, "unknown kind");
    r.kind = kind->kind;
    const bool needsArg = kind->arg != nullptr;
    // An argument is required exactly when the kind's table entry names one.
    if (needsArg != (parts.size() == 4)) Refuse(text, needsArg ? "needs an argument" : "takes no argument");
    if (parts.size() == 4) {
        // Ids are two bytes in hex as they go on the line; the rest are numbers.
        const auto arg = r.kind == FaultKind::Ids ? (parts[3].size() == 4 ? Number(parts[3], 16) : std::nullopt)
                                                  : Number(parts[3]);
        // A cut reply's length byte and a status byte hold at most 255.
        const bool oneByte = r.kind == FaultKind::Cut || r.kind == FaultKind::RStatus;
        // After's k must be at least 1, and the cut and rstatus arguments must fit in a byte.
        if (!arg || (r.kind == FaultKind::After && *arg == 0) || (oneByte && *arg > 0xFF))
            Refuse(text, "bad argument");
        r.arg = *arg;
    }

    std::string_view cmd = parts[1];
    // A rom. or agent. prefix restricts the rule to that framing; without one, the rule counts
    // frames in both.
    for (Framing f : {Framing::Rom, Framing::Agent}) {
        const std::string prefix = std::string(FramingName(f)) + ".";
        if (cmd.starts_with(prefix)) {
            r.framing = f;
            cmd.remove_prefix(prefix.size());
        }
    }
    if (cmd != "preamble" && cmd != "probe" && cmd != "any" && !CommandCode(cmd) && !IsLoaderName(cmd))
        Refuse(text, "unknown command");
    r.command = std::string(cmd);

    std::string_view when = parts[2];
    if (when == "*") {
        r.andLater = true;
    } else {
        if (when.ends_with('+')) {
            r.andLater = true;
            when.remove_suffix(1);
        }
        const auto n = Number(when);
        // Occurrences count from 1, so 0 is refused. N+ fires on the N-th occurrence and every
        // later one; for example, 3+ fires on the 3rd, the 4th and so on.
        if (!n || *n == 0) Refuse(text, "WHEN must be N, N+ or *");
        r.first = *n;
    }
    return r;
}

std::string FaultRulesHelp() {
    std::string text =
        "Fault rules (--fault KIND:COMMAND:WHEN[:ARG]); KIND is one of:\n";
    for (const auto& n : kKinds) {
        const std::string kind = std::string(n.name) + (n.arg ? std::string(":") + n.arg : "");
        // Pads the kind column to 16 characters, or to one space when the kind is longer; for
        // example, delay:ms has 8 characters and gets 8 spaces.
        text += "  " + kind + std::string(kind.size() < 16 ? 16 - kind.size() : 1, ' ') + n.effect + "\n";
    }
    text += "COMMAND is a command name (getversion, selimage, verify, datahead, data, done, disconnect,\n"
            "assmem, writemem, readmem or a loader command such as erase, memread, burnone), preamble,\n"
            "sync, probe or any; rom. or agent. in front counts only frames in that framing.\n"
            "WHEN is N (the N-th occurrence, from 1), N+ (that one and every later one) or *.\n";
    return text;
}

bool FaultHits::Has(FaultKind k) const { return Arg(k).has_value(); }

std::optional<std::uint32_t> FaultHits::Arg(FaultKind k) const {
    // When several fired rules share a kind, the first one in plan order supplies the argument.
    for (const auto& f : fired)
        if (f.rule.kind == k) return f.rule.arg;
    return std::nullopt;
}

void FaultPlan::Add(FaultRule rule) { rules_.push_back({std::move(rule), 0}); }

FaultHits FaultPlan::Match(std::string_view command, Framing framing) {
    FaultHits hits;
    for (auto& w : rules_) {
        const FaultRule& r = w.rule;
        if (r.framing && *r.framing != framing) continue;
        // Preamble, sync and probe words are counted only by rules that name them, never by any.
        const bool word = command == "preamble" || command == "sync" || command == "probe";
        const bool named = r.command == command || (r.command == "any" && !word);
        if (!named) continue;
        // Every matching frame is counted, fired or not, so N is the occurrence number since the
        // rule was added. For example, rule 2 fires on the second frame only, and 2+ fires on the
        // second and all later ones.
        ++w.seen;
        if (w.seen == r.first || (r.andLater && w.seen > r.first)) hits.fired.push_back({r, w.seen});
    }
    return hits;
}

} // namespace SimBoard
