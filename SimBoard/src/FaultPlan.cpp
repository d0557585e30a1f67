#include "SimBoard/FaultPlan.h"

#include <charconv>
#include <stdexcept>

#include "SimBoard/LoaderWire.h"

namespace SimBoard {

namespace {
struct NamedKind {
    FaultKind kind;
    const char* name;
    bool needsArg;
};
constexpr NamedKind kKinds[] = {
    {FaultKind::Drop, "drop", false},   {FaultKind::Delay, "delay", true},   {FaultKind::BadCrc, "badcrc", false},
    {FaultKind::Nack, "nack", true},    {FaultKind::SelId, "selid", true},   {FaultKind::Grant, "grant", true},
    {FaultKind::Reset, "reset", false}, {FaultKind::Vanish, "vanish", false}, {FaultKind::Short, "short", true},
    {FaultKind::Ids, "ids", true},      {FaultKind::Estab, "estab", false},  {FaultKind::Empty, "empty", false},
    {FaultKind::Zzzz, "zzzz", false},   {FaultKind::Cut, "cut", true},       {FaultKind::RStatus, "rstatus", true},
    {FaultKind::Status, "status", true}, {FaultKind::Hold, "hold", false},   {FaultKind::After, "after", true},
};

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
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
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
    return "?";
}

FaultRule FaultRule::Parse(std::string_view text) {
    const auto parts = Split(text, ':');
    if (parts.size() < 3 || parts.size() > 4) Refuse(text, "expected KIND:COMMAND:WHEN[:ARG]");
    FaultRule r;
    r.text = std::string(text);
    const NamedKind* kind = nullptr;
    for (const auto& n : kKinds)
        if (parts[0] == n.name) kind = &n;
    if (!kind) Refuse(text, "unknown kind");
    r.kind = kind->kind;
    if (kind->needsArg != (parts.size() == 4)) Refuse(text, kind->needsArg ? "needs an argument" : "takes no argument");
    if (parts.size() == 4) {
        // Ids are two bytes in hex as they go on the line; the rest are numbers.
        const auto arg = r.kind == FaultKind::Ids ? (parts[3].size() == 4 ? Number(parts[3], 16) : std::nullopt)
                                                  : Number(parts[3]);
        // A cut reply's length byte and a status byte hold at most 255.
        const bool oneByte = r.kind == FaultKind::Cut || r.kind == FaultKind::RStatus;
        if (!arg || (r.kind == FaultKind::After && *arg == 0) || (oneByte && *arg > 0xFF))
            Refuse(text, "bad argument");
        r.arg = *arg;
    }

    std::string_view cmd = parts[1];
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
        if (!n || *n == 0) Refuse(text, "WHEN must be N, N+ or *");
        r.first = *n;
    }
    return r;
}

bool FaultHits::Has(FaultKind k) const { return Arg(k).has_value(); }

std::optional<std::uint32_t> FaultHits::Arg(FaultKind k) const {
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
        const bool word = command == "preamble" || command == "sync" || command == "probe";
        const bool named = r.command == command || (r.command == "any" && !word);
        if (!named) continue;
        ++w.seen;
        if (w.seen == r.first || (r.andLater && w.seen > r.first)) hits.fired.push_back({r, w.seen});
    }
    return hits;
}

} // namespace SimBoard
