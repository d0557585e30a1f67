// The bound on what "%(name)s" references may expand to, checked on every
// value a read makes visible without expanding any of them: a few hundred
// bytes of references nested ten deep could otherwise ask for gigabytes.
#include "SetupArgs/IniFile.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SharedDefs/UserBreak.h"

namespace SetupArgs {

namespace {

// What the expansion of one value would cost, found without expanding it.
struct Measure {
    std::size_t cost = 0; // bytes it gives plus one for each reference, saturated
    int levels = 1;       // nesting depth that an expansion walks through
    bool readable = true; // false: a bad "%", a missing key or a loop fail it anyway
    bool hasRef = false;
};

// Key to value of one section, so that a look-up does not walk its keys.
template <typename Items>
std::unordered_map<std::string_view, const std::string*> IndexOf(const Items& items) {
    std::unordered_map<std::string_view, const std::string*> index;
    for (const auto& item : items) index.emplace(item.key, &item.value);
    return index;
}

const std::string* Lookup(const std::unordered_map<std::string_view, const std::string*>& index,
                          const std::string& key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

std::size_t Saturated(std::size_t n) { return std::min(n, IniFile::MaxExpansion + 1); }

// Calls onRef(name) for each "%(name)s" of a value and onText(bytes) for
// what it gives literally; false at a "%" that is neither.
template <typename OnText, typename OnRef>
bool ScanValue(std::string_view v, std::size_t& pos, OnText onText, OnRef onRef) {
    while (pos < v.size()) {
        const std::size_t p = v.find('%', pos);
        if (p == std::string_view::npos) {
            onText(v.size() - pos);
            pos = v.size();
            return true;
        }
        onText(p - pos);
        const char next = p + 1 < v.size() ? v[p + 1] : '\0';
        if (next == '%') {
            onText(1);
            pos = p + 2;
            continue;
        }
        const std::size_t close = next == '(' ? v.find(')', p + 2) : std::string_view::npos;
        if (close == std::string_view::npos || close == p + 2 || close + 1 >= v.size() || v[close + 1] != 's')
            return false;
        pos = close + 2;
        if (!onRef(IniFile::FoldKey(v.substr(p + 2, close - p - 2)))) return true; // resume at pos later
    }
    return true;
}

} // namespace

// Measures every key seen from one section (or DEFAULT) once, walking the
// references with a stack of its own so that a long chain cannot overflow
// the call stack. Measures of DEFAULT keys may come from the check of
// DEFAULT itself when the section changes none of them.
class IniFile::ExpansionCheck {
public:
    using Index = std::unordered_map<std::string_view, const std::string*>;

    ExpansionCheck(const Section& sect, const Index& defaults, const ExpansionCheck* shared = nullptr)
        : sect_(sect), own_(IndexOf(sect.items)), defaults_(defaults), shared_(shared) {}

    // Throws ExpansionTooLarge when the key's value would expand beyond the
    // bound while an expansion could otherwise succeed.
    void Check(const std::string& key, const std::string& source) {
        const Measure m = Of(key);
        if (m.readable && m.hasRef && m.levels <= MaxInterpolationDepth && m.cost > MaxExpansion)
            throw IniError(IniErrorKind::ExpansionTooLarge,
                           source + ": [" + sect_.name + "] " + key + ": references expand beyond " +
                               std::to_string(MaxExpansion) + " bytes");
    }

private:
    struct Entry {
        bool done = false; // false while its references are walked
        bool hasPercent = false;
        Measure m;
    };
    struct Frame {
        std::string key;
        std::string_view value;
        std::size_t pos = 0;
        Measure m;
        std::string waiting; // the reference being measured below this frame
    };

    const std::string* Find(const std::string& key) const {
        if (const std::string* v = Lookup(own_, key)) return v;
        return Lookup(defaults_, key);
    }

    static void Combine(Measure& into, const Entry& ref) {
        into.hasRef = true;
        into.readable = into.readable && ref.m.readable;
        into.cost = Saturated(into.cost + 1 + ref.m.cost);
        // Only a referenced value with a "%" is expanded one level deeper.
        if (ref.hasPercent) into.levels = std::max(into.levels, std::min(ref.m.levels, 1 << 20) + 1);
    }

    // Starts measuring key: true when a frame was pushed for it.
    bool Start(const std::string& key) {
        if (shared_ && !Lookup(own_, key)) {
            if (const auto it = shared_->memo_.find(key); it != shared_->memo_.end() && it->second.done) {
                memo_[key] = it->second;
                return false;
            }
        }
        const std::string* v = Find(key);
        Entry& e = memo_[key];
        if (!v) {
            e = Entry{true, false, Measure{0, 1, false, false}};
            return false;
        }
        e.hasPercent = v->find('%') != std::string::npos;
        stack_.push_back(Frame{key, *v, 0, Measure{}, {}});
        return true;
    }

    Measure Of(const std::string& key) {
        if (const auto it = memo_.find(key); it != memo_.end() && it->second.done) return it->second.m;
        Start(key);
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (!f.waiting.empty()) {
                Combine(f.m, memo_.at(f.waiting));
                f.waiting.clear();
            }
            std::string descend;
            const bool ok = ScanValue(
                f.value, f.pos, [&](std::size_t n) { f.m.cost = Saturated(f.m.cost + n); },
                [&](const std::string& name) {
                    const auto it = memo_.find(name);
                    if (it == memo_.end()) {
                        descend = name;
                        return false;
                    }
                    if (!it->second.done) f.m.readable = false; // back on the walk: a loop
                    Combine(f.m, it->second);
                    return true;
                });
            if (!ok) f.m.readable = false;
            if (ok && !descend.empty()) {
                f.waiting = descend;
                Start(descend); // may invalidate f
                continue;
            }
            Entry& done = memo_.at(f.key);
            done.done = true;
            done.m = f.m;
            stack_.pop_back();
        }
        return memo_.at(key).m;
    }

    const Section& sect_;
    const Index own_;
    const Index& defaults_;
    const ExpansionCheck* shared_;
    std::unordered_map<std::string, Entry> memo_;
    std::vector<Frame> stack_;
};

void IniFile::CheckExpansions(const Section& defaults, const std::vector<Section>& sections,
                              const std::string& source) {
    // A DEFAULT value expands differently in a section only when the section
    // has a key of its own that some DEFAULT value refers to.
    std::unordered_set<std::string> referredByDefault;
    for (const Item& item : defaults.items) {
        std::size_t pos = 0;
        ScanValue(item.value, pos, [](std::size_t) {}, [&](const std::string& name) {
            referredByDefault.insert(name);
            return true;
        });
    }
    const ExpansionCheck::Index defaultsIndex = IndexOf(defaults.items);
    ExpansionCheck seenFromDefault(defaults, defaultsIndex);
    for (const Item& item : defaults.items) seenFromDefault.Check(item.key, source);
    for (const Section& sect : sections) {
        SharedDefs::CheckUserBreak(); // many sections take a while
        if (sect.removed) continue;
        const bool overrides = std::any_of(sect.items.begin(), sect.items.end(),
                                           [&](const Item& item) { return referredByDefault.count(item.key) != 0; });
        ExpansionCheck check(sect, defaultsIndex, overrides ? nullptr : &seenFromDefault);
        for (const Item& item : sect.items) check.Check(item.key, source);
        if (!overrides) continue;
        for (const Item& item : defaults.items) check.Check(item.key, source); // own ones are measured
    }
}

} // namespace SetupArgs
