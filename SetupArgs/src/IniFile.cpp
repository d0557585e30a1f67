/*
 * Reads INI text into sections of keys, keeps each line as it was read, expands "%(name)s"
 * references on demand and writes the whole text back. Read parses into copies of defaults_,
 * sections_ and index_, runs CheckExpansions on them and only then moves them in, so a read that
 * throws changes nothing. The first read into an empty document fixes preamble_, tail_ and eol_,
 * which WriteString uses around the sections; an item whose value still equals what was read is
 * written back as its raw lines. Keys are folded to lower ASCII case wherever they enter, and
 * stored values keep "%%" for a literal percent. Removed sections stay in sections_, marked, until
 * Compact drops them.
 */
#include "SetupArgs/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "SharedDefs/Blanks.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/UserBreak.h"
#include "SharedDefs/Utf8.h"

namespace SetupArgs {

namespace {

using SharedDefs::kBlanks;
using SharedDefs::TrimBlanks;

// A text of many megabytes takes seconds to read: a stop is looked for
// every so many lines, and between pieces of this many bytes.
constexpr std::size_t kLinesBetweenStopChecks = 4096;
// 256 << 10 is 262144 bytes.
constexpr std::size_t kBytesBetweenStopChecks = 256 << 10;

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// On an empty or all-blank view find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// result is empty.
std::string_view RStrip(std::string_view s) { return s.substr(0, s.find_last_not_of(kBlanks) + 1); }

// The blanks that begin a line, as the reader measures indents.
std::size_t IndentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] != '\n' && line[n] != '\r' && IsBlank(line[n])) ++n;
    return n;
}

bool IsCommentStart(std::string_view stripped) {
    return !stripped.empty() && (stripped.front() == '#' || stripped.front() == ';');
}

// One line of a text: without its end, and as it stands with its end.
struct Line {
    std::string_view text;
    std::string_view full;
};

// Splits at "\n", "\r\n" and a lone "\r".
std::vector<Line> SplitLines(std::string_view text) {
    // Each Line's full view includes its end, so "a\r\nb" gives {"a", "a\r\n"} and then {"b",
    // "b"}; a text that ends with a line end adds no empty last line.
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            const std::size_t end = i;
            // Stepping past the "\n" of "\r\n" makes the pair one end, which LineOfOffset and
            // FirstLineEnd count the same way.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back({text.substr(start, end - start), text.substr(start, i + 1 - start)});
            start = i + 1;
            if (lines.size() % kLinesBetweenStopChecks == 0) SharedDefs::CheckUserBreak();
        }
    }
    if (start < text.size()) lines.push_back({text.substr(start), text.substr(start)});
    return lines;
}

// SharedDefs::FirstInvalidUtf8 a piece at a time, with a look for a stop
// between pieces. A piece ends after an ASCII byte, which no sequence holds,
// so the offset found is the one of the whole text.
std::optional<std::size_t> FirstInvalidUtf8OrStop(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        SharedDefs::CheckUserBreak();
        std::size_t end = std::min(text.size(), at + kBytesBetweenStopChecks);
        while (end < text.size() && static_cast<unsigned char>(text[end - 1]) >= 0x80) ++end;
        // The offset within the piece is made absolute by adding at.
        if (const auto bad = SharedDefs::FirstInvalidUtf8(text.substr(at, end - at))) return at + *bad;
        at = end;
    }
    return std::nullopt;
}

// The end of the text's first line; "\n" for a text of one line or none.
std::string FirstLineEnd(std::string_view text) {
    const std::size_t p = text.find_first_of("\r\n");
    if (p == std::string_view::npos) return "\n";
    if (text[p] == '\r') return p + 1 < text.size() && text[p + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    // A "\n" counts a line and so does a lone "\r", but the "\r" of "\r\n" does not, so the number
    // matches the line SplitLines would give.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) ++line;
    }
    return line;
}

std::string Where(const std::string& source, std::size_t line) {
    return source + ":" + std::to_string(line) + ": ";
}

// Checks that every "%" of a stored value is "%%" or "%(name)s".
bool RawSyntaxOk(std::string_view raw) {
    for (std::size_t p = 0; p < raw.size(); ++p) {
        if (raw[p] != '%') continue;
        // A "%%" is skipped as a pair, so in "%%(a)s" the "(a)s" is plain text.
        if (p + 1 < raw.size() && raw[p + 1] == '%') {
            ++p;
            continue;
        }
        if (p + 1 < raw.size() && raw[p + 1] == '(') {
            const std::size_t close = raw.find(')', p + 2);
            // close > p + 2 asks for a non-empty name, so "%()s" and "%(a)d" fail and "%(a)s"
            // passes.
            if (close != std::string_view::npos && close > p + 2 && close + 1 < raw.size() &&
                raw[close + 1] == 's') {
                p = close + 1;
                continue;
            }
        }
        return false;
    }
    return true;
}

// The form in which a value reads back: each line stripped, end blanks and
// end empty lines dropped. Throws for what cannot be written at all.
std::string CanonicalValue(const std::string& key, const std::string& value) {
    if (SharedDefs::FirstInvalidUtf8(value))
        throw IniError(IniErrorKind::BadValue, "value of '" + key + "' is not UTF-8");
    // A "\r" would split the value into lines when the text is read back.
    if (value.find('\r') != std::string::npos)
        throw IniError(IniErrorKind::BadValue, "value of '" + key + "' holds a carriage return");
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t nl = value.find('\n', start);
        const std::string_view line =
            TrimBlanks(std::string_view(value).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (!first) {
            // Only lines after the first are checked, since the first follows "key = " on its own
            // line; a later line beginning "#" or ";" would be taken for a comment on reading.
            if (IsCommentStart(line))
                throw IniError(IniErrorKind::BadValue,
                               "value of '" + key + "' has a line that would read back as a comment");
            out += '\n';
        }
        out += line;
        first = false;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // For example "a\n  b  " becomes "a\nb".
    return std::string(RStrip(out));
}

void CheckKeyName(const std::string& key) {
    // A "=" or ":" would end the key when read back, and a leading "#", ";" or "[" would make its
    // line a comment or a header.
    const bool bad = key.empty() || TrimBlanks(key).size() != key.size() ||
                     key.find_first_of("=:\r\n") != std::string::npos || key.front() == '#' ||
                     key.front() == ';' || key.front() == '[' || SharedDefs::FirstInvalidUtf8(key);
    if (bad) throw IniError(IniErrorKind::BadName, "key name '" + key + "' cannot be written");
}

void CheckSectionName(const std::string& name) {
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
        TrimBlanks(name).size() != name.size() || SharedDefs::FirstInvalidUtf8(name))
        throw IniError(IniErrorKind::BadName, "section name '" + name + "' cannot be written");
}

} // namespace

std::string IniFile::ReadBackForm(const std::string& key, const std::string& value) {
    return CanonicalValue(key, value);
}

std::string IniFile::FoldKey(std::string_view key) {
    // Only A–Z change, so bytes of multi-byte UTF-8 characters pass unchanged; "Path" becomes
    // "path".
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void IniFile::ReadFile(const std::string& path) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        // The input file's failure, including a text over kSmallFileCap, surfaces as OpenFailed.
        throw IniError(IniErrorKind::OpenFailed, e.what());
    }
    ReadString(text, path);
}

// A null passedOver makes the first refused line throw.
void IniFile::ReadString(std::string_view text, const std::string& source) { Read(text, source, nullptr); }

std::size_t IniFile::ReadStringPassingOver(std::string_view text, const std::string& source) {
    std::size_t passedOver = 0;
    Read(text, source, &passedOver);
    return passedOver;
}

// Lines are passed over as in the other overload, while strict receives the first error that a
// strict read would have thrown, or stays empty.
std::size_t IniFile::ReadStringPassingOver(std::string_view text, const std::string& source,
                                           std::optional<IniError>& strict) {
    std::size_t passedOver = 0;
    strict.reset();
    Read(text, source, &passedOver, &strict);
    return passedOver;
}

void IniFile::Read(std::string_view text, const std::string& source, std::size_t* passedOver,
                   std::optional<IniError>* strict) {
    // The byte-order mark is never parsed; it is kept only in the preamble of a fresh read.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    const bool hasBom = text.substr(0, bom.size()) == bom;
    if (hasBom) text.remove_prefix(bom.size());
    // A strict read looks at the whole text's encoding before its lines.
    if (!passedOver || strict) {
        // When passing over, an error found here only fills strict, and the bad lines are then
        // passed over one by one below.
        if (const auto bad = FirstInvalidUtf8OrStop(text)) {
            const std::size_t line = LineOfOffset(text, *bad);
            IniError error(IniErrorKind::BadEncoding, Where(source, line) + "bytes that are not UTF-8", line);
            if (!passedOver) throw error;
            *strict = std::move(error);
        }
    }
    // A text found valid whole holds no line to pass over for its bytes.
    const bool checkLines = passedOver && !(strict && !*strict);
    // The layout (what lies around the sections and the line ends) comes
    // from the first text read into an empty document.
    const bool fresh = sections_.empty() && defaults_.items.empty() && defaults_.raw.empty() &&
                       preamble_.empty() && tail_.empty();

    // Parse into copies so that a failed read changes nothing.
    Section defaults = defaults_;
    // These copies are what the loop changes.
    std::vector<Section> sections = sections_;
    auto index = index_;
    // Sections appended by this read sit at this index or above, so they cannot hold a key from
    // before and need no search for one.
    const std::size_t heldBefore = sections.size();
    // Duplicates are refused only within this read; a section or key of an earlier read may be
    // given again, and its value is replaced.
    std::set<std::string> sectionsAdded;
    std::set<std::pair<std::string, std::string>> optionsAdded;
    // Positions rather than pointers, since later push_backs may move the items; trailing blanks
    // are stripped only after all continuation lines are joined.
    std::vector<std::pair<int, std::size_t>> valuesRead; // section index (-1: DEFAULT), item index

    int cur = -2; // -2: before any section, -1: DEFAULT, else index into sections
    std::string curName;
    std::string* curValue = nullptr; // the value that deeper-indented lines continue
    std::string* curRaw = nullptr;   // the raw lines of that value's key
    std::size_t indentLevel = 0;
    std::string pending; // comment and empty lines not yet given to what follows them
    // Holds the comments before the first header, and the whole text if there is no header.
    std::string preamble = hasBom && fresh ? std::string(bom) : std::string();
    const auto sectionAt = [&](int idx) -> Section& { return idx == -1 ? defaults : sections[idx]; };

    std::size_t lineno = 0;
    // refuse restores indentLevel from this, so a passed-over line does not change which later
    // lines count as continuations.
    std::size_t indentBefore = 0;
    // A refused line throws, or when passing over is asked is left out as a
    // comment would be: the value it stands in keeps going.
    const auto refuse = [&](IniErrorKind kind, const std::string& what) {
        if (!passedOver) throw IniError(kind, Where(source, lineno) + what, lineno);
        // Only the first error is kept for strict.
        if (strict && !*strict) strict->emplace(kind, Where(source, lineno) + what, lineno);
        ++*passedOver;
        indentLevel = indentBefore;
    };
    for (const Line& ln : SplitLines(text)) {
        const std::string_view line = ln.text;
        if (++lineno % kLinesBetweenStopChecks == 0) SharedDefs::CheckUserBreak();
        indentBefore = indentLevel;
        // Each line is checked with its end, so a bad byte in a line end is also caught.
        if (checkLines && SharedDefs::FirstInvalidUtf8(ln.full)) {
            refuse(IniErrorKind::BadEncoding, "bytes that are not UTF-8");
            continue;
        }
        const std::string_view stripped = TrimBlanks(line);
        const bool comment = IsCommentStart(stripped);
        // A blank line adds "\n" to an open value but its text waits in pending; only a deeper
        // line that follows moves pending into the item's raw lines.
        if (comment || stripped.empty()) {
            // An empty line may lie inside a multi-line value; comments never do.
            if (!comment && curValue) *curValue += '\n';
            pending += ln.full;
            continue;
        }
        const std::size_t indent = IndentOf(line);

        // A deeper-indented line continues the last value: "k = a" then "  b" gives the value
        // "a\nb", and comments or blanks between them join the item's raw text.
        if (curValue && indent > indentLevel) {
            *curValue += '\n';
            *curValue += stripped;
            *curRaw += pending;
            *curRaw += ln.full;
            pending.clear();
            continue;
        }
        // Any other line sets the indent that later lines must exceed to continue a value.
        indentLevel = indent;

        const std::size_t close = stripped.rfind(']');
        // The name runs to the last "]", so "[s] x" names "s"; "[]" is no header, since close must
        // exceed 1.
        if (stripped.front() == '[' && close != std::string_view::npos && close > 1) {
            std::string name(stripped.substr(1, close - 1));
            // DEFAULT may be given again within one read.
            if (name != DefaultSection && sectionsAdded.count(name)) {
                refuse(IniErrorKind::DuplicateSection, "section [" + name + "] given twice");
                continue;
            }
            if (cur == -2) {
                // Comments before the first header go to the preamble of a fresh read, and are
                // dropped on a later read.
                if (fresh) preamble += pending;
                pending.clear();
            }
            Section* sect = nullptr;
            if (name == DefaultSection) {
                cur = -1;
                sect = &defaults;
            } else if (const auto it = index.find(name); it != index.end()) {
                cur = static_cast<int>(it->second);
                sect = &sections[it->second];
            } else {
                // Section's fields here are name, then three empty ones, then the removed flag
                // false.
                sections.push_back(Section{name, {}, {}, {}, false});
                index.emplace(name, sections.size() - 1);
                cur = static_cast<int>(sections.size() - 1);
                sect = &sections.back();
            }
            // A header met again after raw is set keeps its first raw and lead, and pending passes
            // to the next key.
            sectionsAdded.insert(name);
            // The comments before a header met again go with what follows it.
            if (sect->raw.empty()) {
                sect->raw = ln.full;
                sect->lead = std::move(pending);
                pending.clear();
            }
            curName = name;
            curValue = nullptr;
            curRaw = nullptr;
            continue;
        }
        if (cur == -2) {
            refuse(IniErrorKind::MissingSectionHeader, "line before the first section header");
            continue;
        }

        // The first "=" or ":" ends the key, so "a:b=c" gives key "a" and value "b=c".
        const std::size_t sep = stripped.find_first_of("=:");
        if (sep == std::string_view::npos) {
            refuse(IniErrorKind::Syntax, "line without '=' or ':'");
            continue;
        }
        const std::string key = FoldKey(RStrip(stripped.substr(0, sep)));
        if (key.empty()) {
            refuse(IniErrorKind::Syntax, "empty key");
            continue;
        }
        // Keyed by section name, so DEFAULT's keys are checked across all its headers in this
        // read.
        if (!optionsAdded.insert({curName, key}).second) {
            refuse(IniErrorKind::DuplicateOption, "key '" + key + "' given twice in [" + curName + "]");
            continue;
        }
        Section& sect = sectionAt(cur);
        // Only a section held before this read can have the key already.
        Item* item = cur == -1 || static_cast<std::size_t>(cur) < heldBefore ? FindEntry(sect, key) : nullptr;
        if (!item) {
            sect.items.push_back(Item{key, {}, {}, {}, {}});
            item = &sect.items.back();
        }
        // A key of an earlier read is replaced in place.
        item->value = std::string(TrimBlanks(stripped.substr(sep + 1)));
        // curValue and curRaw point into sect.items and are replaced before the next push_back
        // into that vector can move them.
        item->raw = ln.full;
        item->lead = std::move(pending);
        pending.clear();
        curValue = &item->value;
        curRaw = &item->raw;
        valuesRead.emplace_back(cur, static_cast<std::size_t>(item - sect.items.data()));
    }

    for (const auto& [idx, at] : valuesRead) {
        Item& item = sectionAt(idx).items[at];
        item.value.erase(RStrip(item.value).size());
        // read records the value as read, so WriteString can tell an unchanged item and write its
        // raw lines.
        item.read = item.value;
    }
    if (fresh) {
        // With no header the whole text, trailing comments included, is preamble; otherwise
        // comments after the last value become the tail.
        preamble_ = cur == -2 ? preamble + pending : std::move(preamble);
        tail_ = cur == -2 ? std::string() : std::move(pending);
        eol_ = FirstLineEnd(text);
    }
    try {
        // Runs even when passing over lines, and any error it throws is thrown on after being
        // recorded, so such a read still fails and commits nothing.
        CheckExpansions(defaults, sections, source);
    } catch (const IniError& e) {
        if (strict && !*strict) *strict = e;
        throw;
    }
    // Reached only when parsing and the expansion check both succeeded.
    defaults_ = std::move(defaults);
    sections_ = std::move(sections);
    index_ = std::move(index);
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

// Drops the sections marked removed and indexes the rest anew; run once
// half of them are removed, so that a removal costs little on average.
void IniFile::Compact() {
    // Erasing shifts the positions of later sections, so index_ is rebuilt from scratch.
    std::erase_if(sections_, [](const Section& s) { return s.removed; });
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(sections_[i].name, i);
    removed_ = 0;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const IniFile::Section& IniFile::SectionOrThrow(const std::string& section) const {
    // DEFAULT is never in index_; Read puts it in defaults_ and AddSection refuses it.
    if (section == DefaultSection) return defaults_;
    if (const Section* s = FindSection(section)) return *s;
    throw IniError(IniErrorKind::NoSection, "no section [" + section + "]");
}

IniFile::Section& IniFile::SectionOrThrow(const std::string& section) {
    return const_cast<Section&>(std::as_const(*this).SectionOrThrow(section));
}

const std::string* IniFile::FindItem(const Section& s, std::string_view key) {
    // A linear search over the section's keys, in order.
    for (const Item& item : s.items)
        if (item.key == key) return &item.value;
    return nullptr;
}

IniFile::Item* IniFile::FindEntry(Section& s, std::string_view key) {
    for (Item& item : s.items)
        if (item.key == key) return &item;
    return nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        if (!s.removed) names.push_back(s.name);
    return names;
}

// False for DEFAULT, which index_ never holds.
bool IniFile::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

void IniFile::AddSection(const std::string& section) {
    CheckSectionName(section);
    if (section == DefaultSection)
        throw IniError(IniErrorKind::BadName, "DEFAULT cannot be added as a section");
    if (HasSection(section)) throw IniError(IniErrorKind::DuplicateSection, "section [" + section + "] exists");
    sections_.push_back(Section{section, {}, {}, {}, false});
    index_.emplace(section, sections_.size() - 1);
}

bool IniFile::RemoveSection(const std::string& section) {
    const auto it = index_.find(section);
    if (it == index_.end()) return false;
    Section& gone = sections_[it->second];
    // Marked rather than erased, so the positions stored in index_ for other sections stay valid
    // until Compact.
    gone.removed = true;
    gone.items.clear();
    index_.erase(it);
    // With 10 sections held, the sixth removal gives 12 > 10 and compacts.
    if (++removed_ * 2 > sections_.size()) Compact();
    return true;
}

std::vector<std::string> IniFile::OwnOptions(const std::string& section) const {
    std::vector<std::string> keys;
    for (const Item& item : SectionOrThrow(section).items) keys.push_back(item.key);
    return keys;
}

std::vector<std::string> IniFile::Options(const std::string& section) const {
    // The section's own keys come first, then each DEFAULT key not among them, in their stored
    // order.
    std::vector<std::string> keys = OwnOptions(section);
    for (const Item& item : defaults_.items)
        if (std::find(keys.begin(), keys.end(), item.key) == keys.end()) keys.push_back(item.key);
    return keys;
}

bool IniFile::HasOption(const std::string& section, const std::string& key) const {
    const std::string k = FoldKey(key);
    // For DEFAULT only defaults_ is searched; a missing section gives false here, where GetRaw
    // throws.
    if (section != DefaultSection) {
        const Section* s = FindSection(section);
        if (!s) return false;
        if (FindItem(*s, k)) return true;
    }
    return FindItem(defaults_, k) != nullptr;
}

std::string IniFile::GetRaw(const std::string& section, const std::string& key) const {
    const Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    // A section's own key hides the DEFAULT key of the same name.
    if (const std::string* v = FindItem(s, k)) return *v;
    if (const std::string* v = FindItem(defaults_, k)) return *v;
    throw IniError(IniErrorKind::NoOption, "no key '" + k + "' in [" + section + "]");
}

struct IniFile::Expansion {
    std::string out;
    // Each reference expanded costs one byte toward MaxExpansion besides its output, matching the
    // cost that CheckExpansions measures.
    std::size_t refs = 0;
};

void IniFile::Interpolate(const Section& sect, const std::string& key, std::string_view rest, int depth,
                          Expansion& ex) const {
    if (depth > MaxInterpolationDepth)
        throw IniError(IniErrorKind::Interpolation,
                       "references of '" + key + "' in [" + sect.name + "] nest too deep (a reference loop?)");
    while (!rest.empty()) {
        const std::size_t p = rest.find('%');
        if (p == std::string_view::npos) {
            ex.out += rest;
            return;
        }
        ex.out += rest.substr(0, p);
        rest.remove_prefix(p);
        const char next = rest.size() > 1 ? rest[1] : '\0';
        if (next == '%') {
            ex.out += '%';
            rest.remove_prefix(2);
            continue;
        }
        const std::size_t close = next == '(' ? rest.find(')', 2) : std::string_view::npos;
        if (close == std::string_view::npos || close == 2 || close + 1 >= rest.size() || rest[close + 1] != 's')
            throw IniError(IniErrorKind::Interpolation,
                           "bad '%' in '" + key + "' of [" + sect.name + "]: " + std::string(rest.substr(0, 20)));
        // The name is folded, so "%(Path)s" finds the key "path".
        const std::string var = FoldKey(rest.substr(2, close - 2));
        rest.remove_prefix(close + 2);
        // References of a DEFAULT value are looked up in the section asked for first, so a
        // section's own key changes what a DEFAULT value expands to.
        const std::string* v = FindItem(sect, var);
        if (!v) v = FindItem(defaults_, var);
        if (!v)
            throw IniError(IniErrorKind::Interpolation,
                           "'" + key + "' of [" + sect.name + "] refers to missing key '" + var + "'");
        // A value holding "%" is expanded one level deeper; for a = "%(b)s/x", b = "%(c)s" and c =
        // "y", b is expanded at depth 2 and c is copied in, giving "y/x".
        if (v->find('%') != std::string::npos)
            Interpolate(sect, key, *v, depth + 1, ex);
        else
            ex.out += *v;
        // Checked after each reference, counting bytes so far plus references so far, so a large
        // expansion stops once it passes the bound.
        if (ex.out.size() + ++ex.refs > MaxExpansion)
            throw IniError(IniErrorKind::Interpolation, "references of '" + key + "' in [" + sect.name +
                                                            "] expand beyond " + std::to_string(MaxExpansion) +
                                                            " bytes");
    }
}

std::string IniFile::Get(const std::string& section, const std::string& key) const {
    const std::string raw = GetRaw(section, key);
    Expansion ex;
    Interpolate(SectionOrThrow(section), FoldKey(key), raw, 1, ex);
    return std::move(ex.out);
}

void IniFile::StoreChecked(const std::string& section, const std::string& key, std::string stored) {
    Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    // An item replaced keeps its raw lines and lead, but its value no longer equals read, so
    // WriteString writes a fresh key line in their place.
    if (Item* item = FindEntry(s, k)) {
        item->value = std::move(stored);
        return;
    }
    s.items.push_back(Item{k, std::move(stored), {}, {}, {}});
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    CheckKeyName(key);
    const std::string canonical = CanonicalValue(key, value);
    std::string stored;
    stored.reserve(canonical.size());
    for (char c : canonical) {
        // Each "%" is doubled so that Get gives the value back literally: "50%" is stored as
        // "50%%".
        stored += c;
        if (c == '%') stored += '%';
    }
    StoreChecked(section, key, std::move(stored));
}

void IniFile::SetRaw(const std::string& section, const std::string& key, const std::string& raw) {
    CheckKeyName(key);
    const std::string canonical = CanonicalValue(key, raw);
    // References stay in the stored form and are expanded by Get.
    if (!RawSyntaxOk(canonical))
        throw IniError(IniErrorKind::Interpolation, "value of '" + key + "' has a '%' that is no reference");
    StoreChecked(section, key, canonical);
}

bool IniFile::RemoveOption(const std::string& section, const std::string& key) {
    Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const Item& item) { return item.key == k; });
    if (it == s.items.end()) return false;
    // The item's lead goes with it, so the comments before it are not written again.
    s.items.erase(it);
    return true;
}

std::string IniFile::WriteString() const {
    std::string out = preamble_;
    // What follows a last line read without its end starts a line of its own
    // (a byte-order mark alone is no line).
    const auto newLine = [&] {
        // The byte-order mark compares as its three bytes, so a preamble holding only it needs no
        // line end.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r' && out != "\xEF\xBB\xBF") out += eol_;
    };
    // A section added stands apart from what comes before it by an empty line.
    const auto emptyLine = [&] {
        const std::string two = eol_ + eol_;
        // Adds one eol unless out already ends with two; with eol "\n", "x\n" gains a "\n" and
        // "x\n\n" gains nothing.
        if (!out.empty() && (out.size() < two.size() || out.compare(out.size() - two.size(), two.size(), two) != 0))
            out += eol_;
    };
    // The indent of the key line last written while its value may still be
    // continued; a line read deeper than it would now join that value.
    std::optional<std::size_t> open;
    const auto unswallowed = [&](std::string_view line) {
        const std::size_t indent = IndentOf(line);
        // A line deeper than the last key line written would be read back as that key's
        // continuation, so its indent is dropped.
        return open && indent > *open ? line.substr(indent) : line;
    };
    const auto writeSection = [&](const Section& s) {
        newLine();
        // A section with no raw header was added, not read: an empty line before it and a header
        // built from its name.
        if (s.raw.empty()) emptyLine();
        out += s.lead;
        if (s.raw.empty()) out += '[' + s.name + ']' + eol_;
        else out += unswallowed(s.raw);
        // After a header nothing can be continued.
        open.reset();
        for (const Item& item : s.items) {
            newLine();
            out += item.lead;
            const std::string_view raw = unswallowed(item.raw);
            const std::string_view indent = raw.substr(0, IndentOf(raw));
            open = indent.size();
            // An unchanged item read from text is copied with its continuation lines and the
            // comments between them.
            if (!item.raw.empty() && item.value == item.read) {
                out += raw;
                continue;
            }
            out += indent;
            out += item.key + " = ";
            for (char c : item.value) {
                if (c == '\n') {
                    out += eol_;
                    out += indent;
                    // The tab puts each continuation deeper than its key, so "k = a" then tab and
                    // "b" reads back as "a\nb".
                    out += '\t';
                    continue;
                }
                out += c;
            }
            out += eol_;
        }
        if (s.raw.empty()) out += eol_;
    };
    // DEFAULT is written only when it has keys or a header was read for it.
    if (!defaults_.items.empty() || !defaults_.raw.empty()) writeSection(defaults_);
    // The end of what was read comes before the sections added since.
    bool tailDone = false;
    for (const Section& s : sections_) {
        if (s.removed) continue;
        // The tail goes before the first section that has no header line read, so added sections
        // follow the read text's end.
        if (!tailDone && s.raw.empty()) {
            if (!tail_.empty()) newLine();
            out += tail_;
            tailDone = true;
        }
        writeSection(s);
    }
    // With no such section the tail closes the text.
    if (!tailDone && !tail_.empty()) {
        newLine();
        out += tail_;
    }
    return out;
}

} // namespace SetupArgs
